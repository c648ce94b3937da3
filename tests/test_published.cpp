// The description of published properties, the class registry and the component basics that
// form files stand on: checked values, names, state and Loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Barcd4/PrintBarcode.h"
#include "platform/controls/Component.h"
#include "platform/controls/Controls.h"
#include "tests/support/TestSupport.h"

using namespace barcd;
using namespace barcd::test;

namespace {

// Checks that published properties accept, refuse and report values as declared, that components
// keep their rules for names, state and removal notices, and that the registry creates components
// by class name. The property tests fetch a description from the class by name and apply it to a
// live control, so the description and the control's own getters are checked against each other. A
// refused value is turned into its message text, which is then searched for the expected words.
// The registry is shared by the whole process, so the test that fills it also empties it again.
const TPropertyInfo& Prop(std::string_view name) {
    const TPropertyInfo* p = TPrintBarcode::ClassInfo().Find(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// Gives an empty string when the value is accepted, so a search for an expected message then
// fails. An exception of another type is not caught and fails the test itself.
std::string ErrorOf(const TPropertyInfo& p, TObject& o, const TPropertyValue& v) {
    try {
        p.Set(o, v);
    } catch (const EPropertyError& e) {
        return e.what();
    }
    return "";
}

TEST(PublishedTest, DeclaredDefaultsComeFromTheClassAndMatchANewControl) {
    TPrintBarcode bc(nullptr);
    std::vector<std::string_view> defaulted;
    for (const TPropertyInfo* p : TPrintBarcode::ClassInfo().AllProperties()) {
        if (!p->Default) continue;
        defaulted.push_back(p->Name);
        EXPECT_TRUE(p->IsDefault(bc)) << p->Name;
    }
    // The vectors are compared in order, so a property that gains a default must be entered here
    // at the place where AllProperties lists it.
    const std::vector<std::string_view> expected = {"Visible", "BarCodeType", "ClearZone",
                                                    "AutoPosition", "AutoSizing", "BarColor"};
    EXPECT_EQ(defaulted, expected);
    // No declared default: always stored, whatever the value.
    for (const char* name : {"Text", "HeightInInches", "WidthInInches", "Magnification"})
        EXPECT_FALSE(Prop(name).Default) << name;
    // IsDefault looks at the control's present value, so the same property that passed in the loop
    // above must now answer false.
    bc.SetBarCodeType(TBarCodeType::EAN13);
    EXPECT_FALSE(Prop("BarCodeType").IsDefault(bc));
}

TEST(PublishedTest, AValueOfTheWrongKindOrOutOfRangeIsAClearError) {
    TPrintBarcode bc(nullptr);
    struct TCase {
        const char* Property;
        TPropertyValue Value;
        const char* Says;
    };
    // The prefix names the class that declares the property, which is why Width on a barcode
    // reports TControl. 1 << 40 fits the 64-bit value but not the 32-bit property, so it tests the
    // range and not the kind.
    const TCase cases[] = {
        {"BarCodeType", std::string("EAN14"),
         "TPrintBarcode.BarCodeType: \"EAN14\" is not one of Code39, Interleaved2Of5"},
        {"BarCodeType", std::int64_t{15}, "15 is not one of the values 0 to 14"},
        {"BarCodeType", true, "takes an enumeration value, not a Boolean"},
        {"ClearZone", std::string("yes"), "TPrintBarcode.ClearZone: takes a Boolean, not a string"},
        {"Text", std::int64_t{12}, "TPrintBarcode.Text: takes a string, not an integer"},
        {"Width", std::int64_t{1} << 40, "TControl.Width: 1099511627776 is out of the 32-bit range"},
        {"Width", 1.5, "takes an integer, not a number"},
        {"BarColor", std::int64_t{-1}, "is not a colour"},
        {"Magnification", std::numeric_limits<double>::quiet_NaN(), "takes a finite number"},
        {"HeightInInches", std::string("1"), "takes a number, not a string"},
    };
    for (const auto& c : cases) {
        // Only a fragment has to match, so the list of type names in the first message may go on
        // after the part given here.
        const std::string error = ErrorOf(Prop(c.Property), bc, c.Value);
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Property << ": " << error;
    }
    // Nothing was changed by a refused value.
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::Interleaved2Of5);
    EXPECT_EQ(bc.GetText(), "1234");
}

TEST(PublishedTest, EnumerationsByNameWithoutCaseAndIntegersForDoubles) {
    TPrintBarcode bc(nullptr);
    Prop("BarCodeType").Set(bc, std::string("ean13"));
    EXPECT_EQ(bc.GetBarCodeType(), TBarCodeType::EAN13);
    // The name comes back in its declared spelling, whatever case was used to set it.
    EXPECT_EQ(Prop("BarCodeType").EnumName(9), "EAN13");
    Prop("Magnification").Set(bc, std::int64_t{2});
    EXPECT_EQ(bc.GetMagnification(), 2.0);
}

TEST(PublishedTest, NonFiniteAndHugeInchValuesAndMagnificationsAreSafe) {
    TPrintBarcode bc(nullptr);
    // The arguments are left, top, width and height, so the rectangle expected below ends at 10 +
    // 200 = 210 and 20 + 50 = 70.
    bc.SetBounds(10, 20, 200, 50);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf}) {
        bc.SetHeightInInches(v);
        bc.SetWidthInInches(v);
        bc.SetTopInInches(v);
        bc.SetLeftInInches(v);
        bc.SetMagnification(v);
        EXPECT_EQ(bc.BoundsRect(), (TRect{10, 20, 210, 70})) << v;
        EXPECT_EQ(bc.GetMagnification(), 1.0) << v;
    }
    // Beyond the 32-bit range the bound is clamped, never overflowed.
    bc.SetHeightInInches(3e7);
    // At 96 pixels per inch 3e7 inches would be 2.88e9 pixels, above the largest 32-bit value of
    // 2147483647.
    EXPECT_EQ(bc.GetHeight(), std::numeric_limits<std::int32_t>::max());
    bc.SetLeftInInches(-3e7);
    EXPECT_EQ(bc.GetLeft(), std::numeric_limits<std::int32_t>::min());
    // Drawing such a control stays safe.
    TRecordingCanvas target(600);
    bc.SetAutoSizing(false);
    bc.DrawBarCode(&target.Canvas, 600);
    // An edge that wrapped round from these extreme bounds would show as a rectangle with its left
    // beyond its right. The loop also passes if nothing is drawn.
    for (const auto& op : target.Ops()) EXPECT_LE(op.Rect.Left, op.Rect.Right);
}

class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    // The state is copied when the notice arrives, because the component may be gone by the time a
    // test looks at the entry.
    std::vector<std::pair<TComponent*, TComponentState>> Removed;
    int LoadedCalls = 0;
    void Loaded() override {
        // The base call is what ends the loading state; without it IsLoading would stay true after
        // Loaded.
        TComponent::Loaded();
        ++LoadedCalls;
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        if (op == TOperation::opRemove) Removed.emplace_back(c, c->GetComponentState());
    }
};

TEST(ComponentTest, NamesAreIdentifiersUniqueAmongAnOwnersComponentsWithoutRegardToCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Products");
    EXPECT_EQ(owner.FindComponent("products"), a);
    EXPECT_EQ(owner.FindComponent("Missing"), nullptr);
    EXPECT_THROW(b->SetName("PRODUCTS"), EComponentError);
    // One name for each rule: a leading digit, a space, a hyphen, and letters outside ASCII
    // written as bytes.
    for (const char* bad : {"1st", "with space", "a-b", "\xC3\xA9t\xC3\xA9"})
        EXPECT_THROW(b->SetName(bad), EComponentError) << bad;
    b->SetName("Source_2");
    a->SetName("Products");  // its own name again is fine
    EXPECT_EQ(b->GetName(), "Source_2");
    // Same name under another owner is fine.
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    EXPECT_NO_THROW(c->SetName("Products"));
}

TEST(ComponentTest, StateDesigningLoadingAndDestroying) {
    TWatcher owner(nullptr);
    auto* child = new TWatcher(&owner);
    // Set after the child was created, so the flag has to reach components the owner already has.
    owner.SetDesigning(true);
    EXPECT_TRUE(child->IsDesigning());
    child->Loading();
    EXPECT_TRUE(child->IsLoading());
    child->Loaded();
    EXPECT_FALSE(child->IsLoading());
    EXPECT_EQ(child->LoadedCalls, 1);

    auto* watched = new TComponent(&owner);
    // The child does not own the watched component; it asks to be told, and one deletion must give
    // it exactly one notice.
    child->FreeNotification(watched);
    delete watched;
    ASSERT_EQ(child->Removed.size(), 1u);
    EXPECT_TRUE(child->Removed[0].second & csDestroying);  // told while it is going
}

TEST(ClassRegistryTest, CreatesRegisteredClassesByNameWithAnOwner) {
    RegisterClass(TPrintBarcode::ClassInfo());
    RegisterClass(TPrintBarcode::ClassInfo());  // again: nothing changes
    EXPECT_EQ(FindClass("tprintbarcode"), &TPrintBarcode::ClassInfo());
    TComponent owner(nullptr);
    TComponent* made = CreateComponent("TPrintBarcode", &owner);
    ASSERT_NE(dynamic_cast<TPrintBarcode*>(made), nullptr);
    EXPECT_EQ(made->GetOwner(), &owner);
    EXPECT_EQ(&made->ClassType(), &TPrintBarcode::ClassInfo());
    EXPECT_THROW(CreateComponent("TNoSuchClass", &owner), EComponentError);

    // It shares the name but is a different object, so it is refused, while registering the same
    // object twice is accepted. Being static, it stays valid for the rest of the run.
    static const TClassInfo impostor{"TPrintBarcode", nullptr, {},
                                     [](TComponent* o) -> TComponent* { return new TComponent(o); }};
    EXPECT_THROW(RegisterClass(impostor), EComponentError);
    // A class files cannot create has no factory.
    EXPECT_THROW(RegisterClass(TComponent::ClassInfo()), EComponentError);

    // Takes the class out again so that the registration does not carry over into tests that run
    // later in the same process.
    UnregisterClass(TPrintBarcode::ClassInfo());
    EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
}

}  // namespace
