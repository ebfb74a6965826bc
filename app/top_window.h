#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The start window: a fixed header over one view at a time (activation, PIN setup, login,
// profile list, PIN change), the login itself and everything a successful login sets up in
// the rest of the app. Set up last; its constructor chooses the first view and opens the window.
class TopWindow {
  public:
    explicit TopWindow(App& app);

    fw::ViewPtr topWindow, topLogo, topSubtitle;
    // Login view.
    fw::ViewPtr loginView, loginProfile, loginPass, loginNow, resetNow, editNow, changeNow;

    // Logs the active profile in with a PIN.
    void doLogin(const std::string& password);
    // The saved profile that holds the active key; empty when none does.
    std::string getCurrentProfileName() const;

    // Handlers of the login view.
    void loginClick();
    void discardClick();
    void editClick();
    void changeProfileClick();

  private:
    struct FirstView {
        fw::ViewPtr view, link, refresh;
    };
    // The key and the stored secret container that a login request was made with.
    struct SentProfile {
        std::string api, container;
    };

    void buildHeader();
    void buildLoginView();
    void chooseStartView();
    void discard(const std::string& name);

    void loginSucceeded(const nlohmann::json& answer, const SentProfile& sent);
    void storeFirstProfileCopy(const std::string& login, const SentProfile& sent);
    void shapeMenus();
    void shapeLaterScreens();
    void preselectLaterTabs();
    FirstView chooseFirstView() const;
    FirstView liveView() const;
    FirstView voucherView() const;
    void pointLivePage();
    void showCurrencyFlags();
    void openMainWindow(const FirstView& first);

    App& app_;
    // Login requests sent and not yet completed; the login button waits for them.
    int loginsOutstanding_ = 0;
    bool loggedIn_ = false;
};

}  // namespace quenlio
