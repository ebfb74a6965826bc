#pragma once

#include <cstddef>
#include <string>

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The profile list of the start window: one row per saved profile (a store key ending in
// ".api"), and "Create Profile" for a new activation.
class ProfileView {
  public:
    explicit ProfileView(App& app);

    fw::ViewPtr profileWindow, profileTable, createNew;

    // Rebuilds `profiles` and the rows from the store's keys, in the store's order.
    void initProfile();

    // Handlers: a row tap makes that profile the active one; "Create Profile".
    void chooseProfile(std::size_t index);
    void createNewClick();

  private:
    fw::ViewPtr makeRow(const std::string& name, std::size_t index);

    App& app_;
};

}  // namespace quenlio
