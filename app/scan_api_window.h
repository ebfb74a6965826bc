#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// Activation and first PIN: the activation view trades an activation key (typed, pasted or
// scanned) for the account's API key, secret and rights; the PIN setup view then stores the
// key and the secret sealed under a new PIN and logs in. Both are views of the start window.
class ScanAPIWindow {
  public:
    explicit ScanAPIWindow(App& app);

    // Activation view.
    fw::ViewPtr scanAPIView, scanAPIText, scanAPINow, scanAPIPair, scanAPIInstructions;
    // PIN setup view.
    fw::ViewPtr savePasswordView, savePasswordPass, savePasswordPass_, savePasswordNow;

    fw::HttpClientPtr activateX;

    // Handlers: the scan button, the pair button, the save button.
    void scan();
    void doPairing();
    void save();

    // The setup text under the activation controls.
    static std::string setupText(const std::string& infoPage);

  private:
    void buildActivationView();
    void buildPinSetupView();
    void paired(const nlohmann::json& answer);

    App& app_;
};

}  // namespace quenlio
