/*
 * Fixed colours and fonts for painting the lion. Text and line colours are black at different
 * opacities, so what lies beneath tints them. Fonts take their family from the application font
 * but have set pixel sizes.
 */
#include "ToneUI/lion/LionStyle.h"

#include <QGuiApplication>

namespace tone::LionStyle {

QColor primary() {
    return QColor(0, 0, 0, 217);
}
QColor secondary() {
    return QColor(0, 0, 0, 128);
}
QColor tertiary() {
    return QColor(0, 0, 0, 66);
}
QColor quaternary() {
    return QColor(0, 0, 0, 26);
}
QColor separator() {
    return QColor(0, 0, 0, 30);
}
QColor accent() {
    return QColor(0, 122, 255);
}
QColor orange() {
    return QColor(255, 149, 0);
}

QColor glassTop() {
    return QColor(252, 252, 253, 238);
}
QColor glassBottom() {
    return QColor(240, 241, 244, 232);
}
QColor glassEdge() {
    return QColor(0, 0, 0, 28);
}
QColor opaqueEdge() {
    return QColor(0, 0, 0, 72);
}

QFont system(double pixelSize) {
    QFont font = QGuiApplication::font();
    // Fractions are cut off, so 12.9 gives 12.
    font.setPixelSize(static_cast<int>(pixelSize));
    return font;
}

QFont emoji(double pixelSize) {
    QFont font = system(pixelSize);
    // The application's family follows as a fallback for characters that the emoji font lacks.
    font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
    return font;
}

QFont body() {
    return system(13);
}
QFont callout() {
    return system(12);
}
QFont caption() {
    return system(10);
}

}  // namespace tone::LionStyle
