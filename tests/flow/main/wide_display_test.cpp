// On a display wider than the 320-unit design, the bars are centred by the same rule as the
// content.
#include "main_flow.h"

namespace quenlio::testing {
namespace {

TEST_F(MainFlow, OnAWideDisplayTheHeaderAndTheMenuStandOverTheContent) {
    logIn();
    tap("buyLink");
    const fw::Size wide{768, 1024};
    const double content = ui.frame(view("buyWindow"), wide).x;
    EXPECT_EQ(content, (768 - 320) / 2);
    for (const char* bar : {"mainHeader", "mainMenu"})
        EXPECT_EQ(ui.frame(view(bar), wide).x, content) << bar;
    EXPECT_EQ(ui.frame(view("mainTop"), wide).x, 0) << "inside the header";
}

}  // namespace
}  // namespace quenlio::testing
