// The yardstick of the application benchmark: a Qt tray icon with a three-entry menu, nothing else.

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf5, 0x9e, 0x0b));
    QSystemTrayIcon tray(QIcon(QPixmap::fromImage(image)));
    QMenu menu;
    menu.addAction(QStringLiteral("Settings…"));
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app,
                     &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
