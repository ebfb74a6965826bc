/*
 * Builds the start window's profile list and its handlers. initProfile clears app_.profiles and
 * the table together and refills both in the same order, so the index that a row's click handler
 * captures names the entry at that slot of app_.profiles. A row tap copies the profile's stored
 * key and secret into the active "api" and "secret" entries in one store transaction, then shows
 * the login view. "Create Profile" swaps the list for the activation view.
 */
#include "app/profile_view.h"

#include "app/app.h"
#include "app/label_button.h"
#include "app/saving.h"
#include "app/scan_api_window.h"
#include "app/top_window.h"

namespace quenlio {

namespace {
constexpr std::string_view kApiSuffix = ".api";
}  // namespace

ProfileView::ProfileView(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    profileWindow = ui.view("profileWindow");
    profileWindow->place({.top = 128, .width = 320, .height = app_.layoutHeight(320)});

    profileTable = ui.tableView("profileTable");
    profileTable->place({.left = 10, .top = 0, .width = 300, .height = app_.layoutHeight(240)});
    profileTable->setBackgroundColor("transparent");

    createNew = labelButton(ui, "createNew", "Create Profile",
                            {.right = 12, .bottom = 6, .width = 120, .height = 25});
    createNew->on(fw::Event::Click, [this] { createNewClick(); });

    profileWindow->add(profileTable);
    profileWindow->add(createNew);
}

void ProfileView::initProfile() {
    app_.profiles.clear();
    profileTable->removeAllRows();
    for (const std::string& key : app_.platform.store.keys()) {
        // The active pair lives under "api" and "secret", keys without a dot, so it is never
        // listed as a profile.
        if (!key.ends_with(kApiSuffix)) continue;
        // The suffix is cut off to give the name: "work.api" lists as "work".
        const std::string name = key.substr(0, key.size() - kApiSuffix.size());
        const std::size_t index = app_.profiles.size();
        app_.profiles.push_back(name);
        profileTable->appendRow(makeRow(name, index));
    }
}

fw::ViewPtr ProfileView::makeRow(const std::string& name, std::size_t index) {
    fw::Ui& ui = app_.ui;
    auto row = ui.tableRow("profile");
    row->setRowHeight(50);

    auto logo = ui.imageView("profileLogo", true);
    logo->setImage("img/sendButton.png");
    logo->place({.left = 0, .top = 12, .width = 32, .height = 32});

    auto label = ui.label("profileName", true);
    label->setText(name);
    label->place({.left = 36, .top = 12, .width = 150});
    label->apply(
        {.color = "#000", .font = fw::Font{"", 16, false}, .textAlign = fw::TextAlign::Left});

    row->add(logo);
    row->add(label);
    // The index is fixed when the row is made; it stays right only while app_.profiles is not
    // rebuilt without the rows being rebuilt too.
    row->on(fw::Event::Click, [this, index] { chooseProfile(index); });
    return row;
}

void ProfileView::chooseProfile(std::size_t index) {
    // at() throws std::out_of_range for an index outside app_.profiles instead of reading past it.
    const std::string name = app_.profiles.at(index);
    fw::PropertyStore& store = app_.platform.store;
    const std::optional<std::string> key = store.get(name + ".api");
    const std::optional<std::string> secret = store.get(name + ".secret");
    // A profile without its secret opens with no PIN: it is not made active.
    if (!key || !secret) {
        app_.alertDialog("Error", "The profile " + name +
                                      " has no stored secret, so no PIN can open it. Activate "
                                      "its key again with Create Profile.");
        return;
    }
    // On failure saveReplacingSecret has already shown the alert, and the list stays in view; when
    // the store was reopened and holds the pair, it returns true and the login view follows.
    if (!saveReplacingSecret(
            app_,
            [&] {
                store.set("api", *key);
                store.set("secret", *secret);
            },
            "The profile choice"))
        return;

    TopWindow& start = *app_.topWindow;
    start.topWindow->remove(profileWindow);
    start.loginProfile->setText(start.getCurrentProfileName());
    start.topWindow->add(start.loginView);
}

void ProfileView::createNewClick() {
    ScanAPIWindow& activation = *app_.scanAPIWindow;
    app_.topWindow->topWindow->remove(profileWindow);
    // The key field is emptied so that a key typed or scanned earlier does not carry into the new
    // activation.
    activation.scanAPIText->setText("");
    app_.topWindow->topWindow->add(activation.scanAPIView);
}

}  // namespace quenlio
