/*
 * Two closed sets of alternatives, each a std::variant behind a class whose converting constructor
 * is private, so values come from the named factories and are read back through the `as…` and
 * `is…` queries or by visiting `value()`. Each alternative carries just the data its case needs,
 * and no setter changes it in place: a new situation is a new value assigned over the old one.
 * Defaulted equality runs through all the types, so a holder can compare two values to learn
 * whether anything differs.
 */
#pragma once
// What the lion shows, what a click on it asks for, and what opening its menu reports.

#include "ToneCore/Tone.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneEngine/TransformError.h"
#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/Receipts.h"
#include "ToneUI/lion/RiskGauge.h"

#include <string>
#include <variant>
#include <vector>

namespace tone {

class LionState {
public:
    // Has no default constructor, because RiskState has none: a menu can't be built without saying
    // what its gauge reads.
    struct Menu {
        std::vector<LionMenuRow> rows;
        RiskState risk;
        bool operator==(const Menu&) const = default;
    };
    struct Working {
        Tone tone;
        bool operator==(const Working&) const = default;
    };
    struct Receipt {
        ReceiptState receipt;
        bool operator==(const Receipt&) const = default;
    };
    struct Failed {
        TransformError error;
        bool operator==(const Failed&) const = default;
    };
    struct NotReady {
        ProviderReadiness readiness;
        bool operator==(const NotReady&) const = default;
    };
    // Same payload as NotReady but a separate alternative, so the two compare unequal even with
    // equal readiness.
    struct Explaining {
        ProviderReadiness readiness;
        bool operator==(const Explaining&) const = default;
    };
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Value = std::variant<Menu, Working, Receipt, Failed, NotReady, Explaining, Hidden, Idle>;

    // Needed for default construction: the variant's own default would build its first
    // alternative, Menu, which can't be default-constructed.
    LionState() : value_(Hidden{}) {}
    static LionState menu(std::vector<LionMenuRow> rows, RiskState risk) {
        return LionState(Menu{std::move(rows), std::move(risk)});
    }
    static LionState working(Tone tone) { return LionState(Working{std::move(tone)}); }
    static LionState receipt(ReceiptState receipt) { return LionState(Receipt{receipt}); }
    static LionState failed(TransformError error) { return LionState(Failed{std::move(error)}); }
    static LionState notReady(ProviderReadiness readiness) {
        return LionState(NotReady{std::move(readiness)});
    }
    static LionState explaining(ProviderReadiness readiness) {
        return LionState(Explaining{std::move(readiness)});
    }
    static LionState hidden() { return LionState(Hidden{}); }
    static LionState idle() { return LionState(Idle{}); }

    const Value& value() const { return value_; }
    // This and the queries below return null when another alternative is held. The pointer aims
    // into this object, so it must not outlive it or be kept across an assignment; don't call
    // these on a temporary and store the result.
    const Menu* asMenu() const { return std::get_if<Menu>(&value_); }
    const Working* asWorking() const { return std::get_if<Working>(&value_); }
    const Receipt* asReceipt() const { return std::get_if<Receipt>(&value_); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
    const NotReady* asNotReady() const { return std::get_if<NotReady>(&value_); }
    const Explaining* asExplaining() const { return std::get_if<Explaining>(&value_); }
    bool isHidden() const { return std::holds_alternative<Hidden>(value_); }
    bool isIdle() const { return std::holds_alternative<Idle>(value_); }

    /// Every state but `hidden`.
    bool isVisible() const { return !isHidden(); }

    // Compares the alternative first, then its payload: two menus with the same rows differ once
    // the risk goes from measuring to known.
    bool operator==(const LionState&) const = default;

private:
    explicit LionState(Value value) : value_(std::move(value)) {}
    Value value_;
};

/// What a click asks the panel controller to do.
class LionClick {
public:
    // Distinct from `tone::Rewrite`, the finished result: this one is the request, and holds its
    // own copy of the row, so it stays usable after the menu state is replaced.
    struct Rewrite {
        LionMenuRow row;
        bool operator==(const Rewrite&) const = default;
    };
    struct Measure {
        std::string text;
        bool operator==(const Measure&) const = default;
    };
    struct Resolve {
        ProviderReadiness readiness;
        bool operator==(const Resolve&) const = default;
    };
    struct Expand {
        bool operator==(const Expand&) const = default;
    };
    using Value = std::variant<Rewrite, Measure, Resolve, Expand>;

    static LionClick rewrite(LionMenuRow row) { return LionClick(Rewrite{std::move(row)}); }
    static LionClick measure(std::string text) { return LionClick(Measure{std::move(text)}); }
    static LionClick resolve(ProviderReadiness readiness) {
        return LionClick(Resolve{std::move(readiness)});
    }
    static LionClick expand() { return LionClick(Expand{}); }

    const Value& value() const { return value_; }
    const Rewrite* asRewrite() const { return std::get_if<Rewrite>(&value_); }
    const Measure* asMeasure() const { return std::get_if<Measure>(&value_); }
    const Resolve* asResolve() const { return std::get_if<Resolve>(&value_); }
    bool isExpand() const { return std::holds_alternative<Expand>(value_); }

    bool operator==(const LionClick&) const = default;

private:
    // No default constructor exists, so a click always names a request; "no action" has to be
    // expressed outside this type, for example with an optional.
    explicit LionClick(Value value) : value_(std::move(value)) {}
    Value value_;
};

// A plain aggregate that derives nothing: whoever fills it must work out `isFirstOpening` from the
// state before the menu replaces it, and leaving it out means false.
struct MenuOpening {
    std::string text;
    /// Opened from `notReady`, `explaining`, `hidden` or `idle` rather than from a busy state.
    bool isFirstOpening = false;
    bool operator==(const MenuOpening&) const = default;
};

}  // namespace tone
