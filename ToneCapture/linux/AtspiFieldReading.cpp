// What the focused field shows, read through AT-SPI for the paste strategy's check.

#include "ToneCapture/SystemAXTarget.h"

#include "AtspiFieldText.h"
#include "FieldTextReading.h"

namespace tone {

namespace {

using atspi::ErrorHolder;
using atspi::Owned;

// Presents one accessible object as a node that readFieldText can walk: its text, its caret and,
// through embeddedAt, the objects embedded in it, each wrapped in this same class.
class AtspiTextObject final : public TextObjectReading {
public:
    AtspiTextObject(Owned<AtspiAccessible> object, TextOffsetUnit unit)
        : object_(std::move(object)),
          text_(atspi_accessible_get_text_iface(object_.get())),
          unit_(unit) {}

    // The text is fetched once and kept. `read_` is set before the call, so a failed read is
    // remembered as nothing and not tried again, whereas caret() asks the application each time.
    std::optional<Text> text() override {
        if (!read_) {
            read_ = true;
            const auto counted = text_ ? atspi::countedText(text_.get()) : std::nullopt;
            if (counted) whole_ = Text{counted->text, counted->count};
        }
        return whole_;
    }

    std::optional<long> caret() override {
        if (!text_) return std::nullopt;
        ErrorHolder error;
        const int caret = atspi_text_get_caret_offset(text_.get(), error.out());
        if (error.error) return std::nullopt;
        return caret;
    }

    // Goes from offset to link index, to link, to the object behind the link's first anchor. A
    // failure at any step, or a negative index (no link at that offset), gives null.
    std::unique_ptr<TextObjectReading> embeddedAt(long offset) override {
        Owned<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(object_.get()));
        if (!hypertext) return nullptr;
        ErrorHolder error;
        const int index =
            atspi_hypertext_get_link_index(hypertext.get(), static_cast<int>(offset), error.out());
        if (error.error || index < 0) return nullptr;
        ErrorHolder linkError;
        Owned<AtspiHyperlink> link(
            atspi_hypertext_get_link(hypertext.get(), index, linkError.out()));
        if (!link) return nullptr;
        ErrorHolder objectError;
        Owned<AtspiAccessible> child(atspi_hyperlink_get_object(link.get(), 0, objectError.out()));
        if (!child) return nullptr;
        // The child takes over this object's unit; its own toolkit is not asked.
        return std::make_unique<AtspiTextObject>(std::move(child), unit_);
    }

    TextOffsetUnit unit() const override { return unit_; }

private:
    // Must stay declared before `text_`: members are initialised in declaration order, and the
    // text interface is taken from this object.
    Owned<AtspiAccessible> object_;
    Owned<AtspiText> text_;
    TextOffsetUnit unit_;
    bool read_ = false;
    std::optional<Text> whole_;
};

}  // namespace

// The returned function shares ownership of the target and looks up the focus anew on each call,
// so it follows the focus instead of keeping an element.
FieldTextFunction makeAtspiFieldText(std::shared_ptr<SystemAXTarget> target) {
    return [target = std::move(target)]() -> std::optional<FieldText> {
        const auto focused = target->focusedElement();
        if (!focused.ok() || !focused.value()) return std::nullopt;
        const auto* item = dynamic_cast<const atspi::Element*>(focused.value()->get());
        if (item == nullptr) return std::nullopt;
        ErrorHolder roleError;
        // A password is never read.
        if (atspi_accessible_get_role(item->object(), roleError.out()) ==
            ATSPI_ROLE_PASSWORD_TEXT) {
            return std::nullopt;
        }
        // `Owned` drops one reference when `field` goes, so one is added first; the element's own
        // pointer is only borrowed here.
        AtspiTextObject field(
            Owned<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(item->object()))),
            item->unit());
        return readFieldText(field);
    };
}

}  // namespace tone
