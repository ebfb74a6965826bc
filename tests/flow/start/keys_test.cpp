// Return in a field of the start window sends its form, as the form's button does; Return in any
// other field of the app does nothing.
#include <map>

#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// One session goes through every start form by Return alone: activation, PIN setup (first
// mismatched, then matching), the login that follows, and the PIN change view. Each Return must do
// what the form's button does, including the refusals.
TEST_F(StartTest, ReturnInTheStartFormsTapsTheirButtons) {
    start();
    ui.press(fw::Key::Return, &view("scanAPIText"));
    EXPECT_EQ(requestCount(), 0u) << "an empty key sends nothing, as with the pair button";
    type("scanAPIText", "ACTIVATION-KEY");
    EXPECT_TRUE(ui.press(fw::Key::Return, &view("scanAPIText")));
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(lastRequest()), "/api/0/activate.php");
    respondJson(activationAnswer());
    ASSERT_EQ(startView(), "savePasswordView");

    type("savePasswordPass", "1234");
    type("savePasswordPass_", "4321");
    // Return in the confirmation field, not only in the first field, submits the PIN setup form.
    ui.press(fw::Key::Return, &view("savePasswordPass_"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "PIN Mismatch");
    // The alert takes the keys: Escape chooses its only button.
    EXPECT_TRUE(ui.press(fw::Key::Escape, &view("savePasswordPass_")));
    EXPECT_EQ(alert(), nullptr);
    type("savePasswordPass_", "1234");
    // The secret is already stored when the info request for the login after the save goes out.
    ui.press(fw::Key::Return, &view("savePasswordPass"));
    EXPECT_TRUE(store.has("secret"));
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(path(lastRequest()), "/api/0/info.php");
    respondJson({{"error", "Invalid signature"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(ui.press(fw::Key::Return)) << "Return chooses the only button too";
    ASSERT_EQ(startView(), "loginView");

    type("loginPass", "1234");
    ui.press(fw::Key::Return, &view("loginPass"));
    ASSERT_EQ(requestCount(), 3u);
    EXPECT_EQ(path(lastRequest()), "/api/0/info.php");
    // A 500 ends the login silently on loginView, so editNow can be tapped next.
    respond(500, "");

    tap("editNow");
    type("editPasswordPass", "1234");
    type("editPasswordPass_", "123");
    // The confirmation field is empty, yet the length check on the three-character new PIN comes
    // first, and the request count stays at 3.
    ui.press(fw::Key::Return, &view("editPasswordPass__"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "PIN Length");
    EXPECT_EQ(requestCount(), 3u);
}

// For each text field among all named views, the nearest view from the field upward that has a
// Return button gives that field's button. Only the seven start-form fields in the map may have
// one, and each must match its form's button.
TEST_F(StartTest, NoOtherFieldOfTheAppHasAButtonForReturn) {
    start();
    const std::map<std::string, std::string> forms = {
        {"scanAPIText", "scanAPIPair"},           {"savePasswordPass", "savePasswordNow"},
        {"savePasswordPass_", "savePasswordNow"}, {"loginPass", "loginNow"},
        {"editPasswordPass", "editPasswordNow"},  {"editPasswordPass_", "editPasswordNow"},
        {"editPasswordPass__", "editPasswordNow"}};
    int fields = 0;
    for (const std::string& name : ui.names()) {
        const fw::ViewPtr field = ui.find(name);
        if (field->kind() != fw::ViewKind::TextField) continue;
        ++fields;
        // The field's own button, or the first one of a view around it.
        fw::ViewPtr button;
        for (const fw::View* v = field.get(); v && !button; v = v->parent())
            button = v->keyButton(fw::Key::Return);
        const auto form = forms.find(name);
        if (form == forms.end())
            EXPECT_EQ(button, nullptr) << name << " sends " << button->name() << " on Return";
        else
            EXPECT_EQ(button, ui.find(form->second)) << name;
    }
    // Requiring more than 20 fields guards against ui.names() listing too few views for the loop
    // to prove anything.
    EXPECT_GT(fields, 20) << "every screen's fields were looked at";
}

}  // namespace
}  // namespace quenlio::testing
