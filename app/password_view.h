#pragma once

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The PIN change of the start window: the old PIN is proven by a signed request that the
// exchange accepts, then the same secret is sealed again under the new PIN.
class PasswordView {
  public:
    explicit PasswordView(App& app);

    fw::ViewPtr passwordWindow, editPasswordPass, editPasswordPass_, editPasswordPass__,
        editPasswordNow;

    // The save button.
    void changePin();

  private:
    void clearFields();

    App& app_;
};

}  // namespace quenlio
