// The registration routines of Barcd4, Barqr4 and Barreg4 and the palette they fill: the
// calls each makes, pages in the order they were first named, a class once per page, the
// classes made creatable by name, and everything a registrant added going with it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Barcd4/PrintBarcode.h"
#include "Barcd4/Register.h"
#include "Barqr4/QRBarcode.h"
#include "Barqr4/Register.h"
#include "Barreg4/Barreg4.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Palette.h"
#include "tests/support/PaletteNames.h"

using namespace barcd;

namespace {

using barcd::test::Names;
using barcd::test::TPages;

// Puts a scope's recorded calls into the same shape as the palette listing, so both can be
// compared with one expected TPages. Calls are not merged: two calls for one page give two entries
// here but a single page on the palette.
TPages Names(const std::vector<TRegistrationCall>& calls) {
    TPages out;
    for (const TRegistrationCall& call : calls) {
        std::vector<std::string> classes;
        for (const TClassInfo* c : call.Classes) classes.emplace_back(c->ClassName);
        out.emplace_back(call.Page, classes);
    }
    return out;
}

// Registrants of their own, taken off the palette again after each test.
class PaletteTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The palette outlives a test, so every registrant used here is cleared. The null one is
        // included because the last test calls RegisterComponents with no scope open.
        UnregisterComponents(&First);
        UnregisterComponents(&Second);
        UnregisterComponents(nullptr);
        EXPECT_TRUE(PalettePages().empty());
    }
    // Only the addresses of First and Second matter: they tell the registrants apart, and the
    // values are not read.
    int First = 0;
    int Second = 0;
};

// Calls serves twice, as the calls expected from Register and as the palette expected afterwards.
// That holds only while no routine names the same page in two calls.
struct TRoutineCase {
    const char* Unit;
    void (*Register)();
    TPages Calls;
};

}  // namespace

TEST_F(PaletteTest, EachRoutineRegistersOneClassPerCallOnItsPages) {
    const std::vector<TRoutineCase> cases = {
        {"Barcd4", &Barcd4::Register, {{"Additional", {"TPrintBarcode"}}}},
        {"Barqr4", &Barqr4::Register, {{"QReport", {"TQRBarcode"}}}},
        {"Barreg4", &Barreg4::Register,
         {{"Data Access", {"TPrintBarcode"}}, {"QReport", {"TQRBarcode"}}}},
    };
    for (const TRoutineCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        ASSERT_TRUE(PalettePages().empty());
        {
            // The block closes the scope before the palette is read, which shows that
            // registrations outlast it. The recorded calls belong to the scope and have to be
            // checked inside.
            TRegistrationScope scope(&First, c.Unit);
            c.Register();
            EXPECT_EQ(Names(scope.Calls()), c.Calls);
        }
        // Each page got its classes once, in the order of the calls.
        EXPECT_EQ(Names(PalettePages(&First)), c.Calls);
        for (const auto& [page, classes] : c.Calls)
            for (const std::string& name : classes) {
                const TClassInfo* info = FindClass(name);
                ASSERT_NE(info, nullptr) << name << " is not creatable by name";
                // Made without an owner, so the test deletes it itself.
                TComponent* made = CreateComponent(name, nullptr);
                EXPECT_EQ(&made->ClassType(), info);
                delete made;
            }
        // Without this the next routine would add to the pages of the one before, and its expected
        // list would no longer match.
        UnregisterComponents(&First);
        EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
        EXPECT_EQ(FindClass("TQRBarcode"), nullptr);
    }
}

TEST_F(PaletteTest, AllThreeRoutinesInTheUnitOrderGiveThreePagesWithEachClassOnce) {
    TRegistrationScope scope(&First, "the package");
    Barcd4::Register();
    Barqr4::Register();
    Barreg4::Register();
    // QReport stands before Data Access because Barqr4 named it first. Barreg4 then names Data
    // Access and QReport again, and the repeated TQRBarcode adds nothing.
    EXPECT_EQ(Names(PalettePages()), (TPages{{"Additional", {"TPrintBarcode"}},
                                              {"QReport", {"TQRBarcode"}},
                                              {"Data Access", {"TPrintBarcode"}}}));
    // One call each from Barcd4 and Barqr4 and two from Barreg4: the repeated QReport call is
    // recorded although the palette did not change.
    EXPECT_EQ(scope.Calls().size(), 4u);
}

TEST_F(PaletteTest, PagesKeepTheirFirstOrderAndClassesTheirPlace) {
    TRegistrationScope scope(&First, "first");
    RegisterComponents("Beta", {&TPaintBox::ClassInfo()});
    RegisterComponents("Alpha", {&TPrintBarcode::ClassInfo(), &TQRBarcode::ClassInfo()});
    RegisterComponents("Beta", {&TPrintBarcode::ClassInfo()});
    RegisterComponents("Alpha", {&TPrintBarcode::ClassInfo()});  // already there: keeps its place
    RegisterComponents("Beta", {&TPaintBox::ClassInfo()});
    // Beta was named first and stays ahead of Alpha, so pages are not sorted. TPrintBarcode may
    // stand on both pages, since a class is held once per page and not once per palette.
    EXPECT_EQ(Names(PalettePages()),
              (TPages{{"Beta", {"TPaintBox", "TPrintBarcode"}},
                      {"Alpha", {"TPrintBarcode", "TQRBarcode"}}}));
}

TEST_F(PaletteTest, AnotherClassUnderARegisteredNameIsRefusedNamingWhoRegisteredIt) {
    {
        TRegistrationScope scope(&First, "/lib/first.so");
        RegisterComponents("Additional", {&TPrintBarcode::ClassInfo()});
    }
    // The name differs from TPrintBarcode only in case, so the refusal also shows that class names
    // are compared without regard to case. A creator is given so that the clash of names is the
    // only ground for refusing it.
    const TClassInfo impostor("TPRINTBARCODE", &TPaintBox::ClassInfo(), {},
                              [](TComponent* owner) -> TComponent* { return new TPaintBox(owner); });
    // Opened outside the try block so that its calls can still be read after the exception.
    TRegistrationScope scope(&Second, "/lib/second.so");
    try {
        // The call is refused whole: TQRBarcode, named first, is not kept either.
        RegisterComponents("Other", {&TQRBarcode::ClassInfo(), &impostor});
        FAIL() << "the impostor was registered";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(),
                     "another class is already registered as TPRINTBARCODE (by /lib/first.so)");
    }
    EXPECT_EQ(Names(PalettePages()), (TPages{{"Additional", {"TPrintBarcode"}}}));
    EXPECT_EQ(FindClass("TQRBarcode"), nullptr);
    EXPECT_EQ(FindClass("TPrintBarcode"), &TPrintBarcode::ClassInfo());
    EXPECT_EQ(scope.Calls().size(), 1u);  // kept, though refused
}

TEST_F(PaletteTest, ARegistrantTakesOnlyWhatNoOtherOneKeeps) {
    RegisterClass(TPaintBox::ClassInfo());  // the program's own, before any package
    {
        TRegistrationScope scope(&First, "first");
        RegisterComponents("Additional", {&TPrintBarcode::ClassInfo(), &TPaintBox::ClassInfo()});
        RegisterComponents("QReport", {&TQRBarcode::ClassInfo()});
    }
    {
        TRegistrationScope scope(&Second, "second");
        RegisterComponents("Additional", {&TPrintBarcode::ClassInfo()});
    }
    // Additional loses TPaintBox but keeps TPrintBarcode, which Second also registered. QReport
    // held only a class of First's, so the page goes too.
    UnregisterComponents(&First);
    EXPECT_EQ(Names(PalettePages()), (TPages{{"Additional", {"TPrintBarcode"}}}));
    EXPECT_EQ(FindClass("TPrintBarcode"), &TPrintBarcode::ClassInfo());  // second keeps it
    EXPECT_EQ(FindClass("TQRBarcode"), nullptr);
    EXPECT_EQ(FindClass("TPaintBox"), &TPaintBox::ClassInfo());  // never the palette's to take
    UnregisterComponents(&Second);
    EXPECT_TRUE(PalettePages().empty());
    EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
    // Undoes the RegisterClass call at the start, which belongs to no registrant.
    UnregisterClass(TPaintBox::ClassInfo());
}

TEST_F(PaletteTest, RefusesAPageWithoutNameAndClassesThatCannotBeMadeByName) {
    EXPECT_THROW(RegisterComponents("", {&TPrintBarcode::ClassInfo()}), EComponentError);
    EXPECT_THROW(RegisterComponents("Additional", {nullptr}), EComponentError);
    // Unlike the impostor above, this class gets no creator function, so it could not be made by
    // name.
    const TClassInfo abstract("TAbstract", nullptr, {});
    EXPECT_THROW(RegisterComponents("Additional", {&abstract}), EComponentError);
    // A refused call leaves nothing behind, not even an empty Additional page.
    EXPECT_TRUE(PalettePages().empty());
    EXPECT_EQ(FindClass("TPrintBarcode"), nullptr);
}
