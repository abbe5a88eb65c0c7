// Reads other applications and the screen from outside for the end-to-end suite.
// A target is "focus" (the focused text object of any application), "pid:N" (the focused text
// object of the application with process id N) or "name:TEXT" (the first object named TEXT).
//   text TARGET          prints the object's text (Gecko's U+FEFF after emoji removed)
//   paragraphs TARGET    like text, but an editable area made of paragraphs (a text of only
//                        U+FFFC, one embedded object each) prints its paragraphs, one a line
//   selection TARGET     prints "START END X Y W H": the first selection and its screen extents
//   center TARGET        prints "X Y", the centre of the object on screen
//   pid TARGET           prints the process id of the application that holds the object
//   pixel X Y            prints "R G B" of one screen pixel
//   shot FILE X Y W H    writes that part of the screen to FILE as PNG
//   count R G B TOLERANCE X Y W H
//                        prints how many pixels of the region are within TOLERANCE of R G B
//                        in every channel
//   fill X Y W H         prints the right-most column of the region that holds a coloured
//                        pixel (channels apart by 60 or more), -1 when none does
// Exit status 3 when the target is not found.

#include <QImage>
#include <QString>

#include <atspi/atspi.h>

#include "AtspiWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

// X11 after every Qt header: it defines None, Bool, Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using probe::nameOf;
using probe::visit;

struct Found {
    AtspiAccessible* object = nullptr;
    int pid = 0;
};

bool isFocusedText(AtspiAccessible* node) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states) g_object_unref(states);
    if (!focused) return false;
    AtspiText* text = atspi_accessible_get_text_iface(node);
    if (text) g_object_unref(text);
    return text != nullptr;
}

// GTK 4's inner containers are visible but not showing: the walk never prunes on "showing".
Found find(const std::string& target) {
    std::function<bool(AtspiAccessible*)> match;
    int wantedPid = 0;
    if (target == "focus") {
        match = isFocusedText;
    } else if (target.rfind("pid:", 0) == 0) {
        wantedPid = std::atoi(target.c_str() + 4);
        match = isFocusedText;
    } else if (target.rfind("name:", 0) == 0) {
        const std::string name = target.substr(5);
        match = [name](AtspiAccessible* node) { return nameOf(node) == name; };
    } else {
        return {};
    }
    Found found;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found.object; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        const int pid = int(atspi_accessible_get_process_id(app, nullptr));
        if (wantedPid == 0 || pid == wantedPid) {
            visit(app, 0, [&](AtspiAccessible* node) {
                if (!match(node)) return false;
                found.object = static_cast<AtspiAccessible*>(g_object_ref(node));
                found.pid = pid;
                return true;
            });
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

std::string withoutByteOrderMarks(std::string text) {
    const std::string mark = "\xEF\xBB\xBF";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.erase(at, mark.size());
    return text;
}

int printText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return 1;
    gchar* value = atspi_text_get_text(text, 0, -1, nullptr);
    std::fputs(withoutByteOrderMarks(value ? value : "").c_str(), stdout);
    g_free(value);
    g_object_unref(text);
    return 0;
}

std::string textOf(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return {};
    gchar* value = atspi_text_get_text(text, 0, -1, nullptr);
    std::string result = withoutByteOrderMarks(value ? value : "");
    g_free(value);
    g_object_unref(text);
    return result;
}

int printParagraphs(AtspiAccessible* object) {
    const std::string whole = textOf(object);
    const std::string embedded = "\xEF\xBF\xBC";
    bool onlyParagraphs = !whole.empty();
    for (std::size_t at = 0; at < whole.size() && onlyParagraphs; at += embedded.size())
        onlyParagraphs = whole.compare(at, embedded.size(), embedded) == 0;
    if (!onlyParagraphs) return printText(object);
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        std::fputs(((i ? "\n" : "") + (child ? textOf(child) : std::string())).c_str(), stdout);
        if (child) g_object_unref(child);
    }
    return 0;
}

int printSelection(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return 1;
    int result = 1;
    if (atspi_text_get_n_selections(text, nullptr) > 0) {
        AtspiRange* range = atspi_text_get_selection(text, 0, nullptr);
        if (range && range->end_offset > range->start_offset) {
            AtspiRect* rect = atspi_text_get_range_extents(
                text, range->start_offset, range->end_offset, ATSPI_COORD_TYPE_SCREEN, nullptr);
            std::printf("%d %d %d %d %d %d\n", range->start_offset, range->end_offset,
                        rect ? rect->x : 0, rect ? rect->y : 0, rect ? rect->width : 0,
                        rect ? rect->height : 0);
            if (rect) g_free(rect);
            result = 0;
        }
        if (range) g_free(range);
    }
    g_object_unref(text);
    return result;
}

int printCenter(AtspiAccessible* object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    AtspiRect* rect = component
                          ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                          : nullptr;
    if (component) g_object_unref(component);
    if (!rect) return 1;
    std::printf("%d %d\n", rect->x + rect->width / 2, rect->y + rect->height / 2);
    g_free(rect);
    return 0;
}

std::optional<QImage> grab(int x, int y, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    std::optional<QImage> out;
    if (image) {
        QImage picture(width, height, QImage::Format_RGB32);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                picture.setPixel(
                    column, row,
                    qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)));
            }
        }
        out = picture;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

int screenCommand(int argc, char** argv) {
    const std::string command = argv[1];
    if (command == "pixel" && argc == 4) {
        const auto image = grab(std::atoi(argv[2]), std::atoi(argv[3]), 1, 1);
        if (!image) return 1;
        const QRgb color = image->pixel(0, 0);
        std::printf("%d %d %d\n", qRed(color), qGreen(color), qBlue(color));
        return 0;
    }
    if (command == "shot" && argc == 7) {
        const auto image =
            grab(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        return image && image->save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (command == "count" && argc == 10) {
        const auto image =
            grab(std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]), std::atoi(argv[9]));
        if (!image) return 1;
        const int red = std::atoi(argv[2]), green = std::atoi(argv[3]), blue = std::atoi(argv[4]);
        const int tolerance = std::atoi(argv[5]);
        int count = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb color = image->pixel(x, y);
                count += std::abs(qRed(color) - red) <= tolerance &&
                         std::abs(qGreen(color) - green) <= tolerance &&
                         std::abs(qBlue(color) - blue) <= tolerance;
            }
        }
        std::printf("%d\n", count);
        return 0;
    }
    if (command == "fill" && argc == 6) {
        const auto image =
            grab(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        if (!image) return 1;
        int rightMost = -1;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb color = image->pixel(x, y);
                const int high = std::max({qRed(color), qGreen(color), qBlue(color)});
                const int low = std::min({qRed(color), qGreen(color), qBlue(color)});
                if (high - low >= 60 && x > rightMost) rightMost = x;
            }
        }
        std::printf("%d\n", rightMost);
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string command = argv[1];
    if (command == "pixel" || command == "shot" || command == "count" || command == "fill")
        return screenCommand(argc, argv);
    atspi_init();
    atspi_set_timeout(2000, 5000);
    const Found found = find(argv[2]);
    if (!found.object) return 3;
    int result = 2;
    if (command == "text") result = printText(found.object);
    if (command == "paragraphs") result = printParagraphs(found.object);
    if (command == "selection") result = printSelection(found.object);
    if (command == "center") result = printCenter(found.object);
    if (command == "pid") {
        std::printf("%d\n", found.pid);
        result = 0;
    }
    g_object_unref(found.object);
    return result;
}
