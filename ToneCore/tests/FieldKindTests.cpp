/*
 * Pins how an optional accessibility signature is sorted into a field kind, how a kind is written
 * to and read back from JSON, and when two selection origins are equal. The sorting test runs a
 * table through FieldKindMapper::kind, while the coding test walks allFieldKinds. The tests share
 * no state, so they can run in any order.
 */
#include "ToneCore/FieldKind.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tone;
using nlohmann::json;

TEST(FieldKindMapper, ClassifiesSignatures) {
    using Sig = std::optional<AXFieldSignature>;
    const std::nullopt_t none = std::nullopt;
    struct Case {
        const char* label;
        Sig signature;
        FieldKind kind;
    };
    // The rows fix the order of precedence: a secure role wins over a search subrole, a search
    // subrole wins over the role, and just then does the role decide. Matching is exact, so
    // "axtextfield" and "AXSearchFieldX" do not count. A missing role gives unknown even with a
    // search subrole.
    const Case cases[] = {
        {"no element", none, FieldKind::unknown},
        {"no role", AXFieldSignature{none, "AXSearchField", none}, FieldKind::unknown},
        {"password", AXFieldSignature{"AXSecureTextField", none, none}, FieldKind::secure},
        {"password with search subrole",
         AXFieldSignature{"AXSecureTextField", "AXSearchField", none}, FieldKind::secure},
        {"search field", AXFieldSignature{"AXTextField", "AXSearchField", none},
         FieldKind::searchOrAddress},
        {"search subrole on an unlisted role", AXFieldSignature{"AXGroup", "AXSearchField", none},
         FieldKind::searchOrAddress},
        {"text field", AXFieldSignature{"AXTextField", none, none}, FieldKind::ordinary},
        {"text field, other subrole", AXFieldSignature{"AXTextField", "AXSearchFieldX", none},
         FieldKind::ordinary},
        {"text area", AXFieldSignature{"AXTextArea", none, "search"}, FieldKind::ordinary},
        {"combo box", AXFieldSignature{"AXComboBox", none, none}, FieldKind::ordinary},
        {"static text", AXFieldSignature{"AXStaticText", none, none}, FieldKind::ordinary},
        {"web area", AXFieldSignature{"AXWebArea", none, none}, FieldKind::unknown},
        {"role in other case", AXFieldSignature{"axtextfield", none, none}, FieldKind::unknown},
        {"secure role in other case", AXFieldSignature{"AXSecureTextfield", none, none},
         FieldKind::unknown},
        {"empty role", AXFieldSignature{"", none, none}, FieldKind::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldKindMapper::kind(c.signature), c.kind) << c.label;
    EXPECT_TRUE(FieldKindMapper::searchIdentifiers().empty());
    // The four are the roles expected as ordinary above; a fifth would fail here although no row
    // covers it.
    EXPECT_EQ(FieldKindMapper::ordinaryRoles().size(), 4u);
}

TEST(FieldKind, CodedAsExactRawValue) {
    // The literal is pinned because the round trips below would still pass if writer and reader
    // changed their spelling together.
    EXPECT_EQ(toJson(FieldKind::searchOrAddress), json("searchOrAddress"));
    for (auto kind : allFieldKinds) {
        EXPECT_EQ(fieldKindFromJson(toJson(kind)).value(), kind);
        EXPECT_EQ(fieldKindFromRawValue(rawValue(kind)), kind);
    }
    // Wrong case, a mere prefix of a raw value, a number and null must each fail instead of
    // falling back to some kind.
    for (const json& bad : {json("Secure"), json("search"), json(0), json(nullptr)}) {
        EXPECT_FALSE(fieldKindFromJson(bad).ok()) << bad.dump();
    }
}

TEST(SelectionOrigin, EqualityIncludesAbsentBundle) {
    EXPECT_EQ((SelectionOrigin{std::nullopt, FieldKind::ordinary}),
              (SelectionOrigin{std::nullopt, FieldKind::ordinary}));
    EXPECT_NE((SelectionOrigin{"slack", FieldKind::ordinary}),
              (SelectionOrigin{std::nullopt, FieldKind::ordinary}));
    EXPECT_NE((SelectionOrigin{"slack", FieldKind::ordinary}),
              (SelectionOrigin{"slack", FieldKind::unknown}));
}
