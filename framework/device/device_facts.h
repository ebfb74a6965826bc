#pragma once

#include <string>

namespace fw {

// What the app may know of the device. Every value can be overridden by a setting.
struct DeviceFacts {
    std::string osName;  // "iphone" turns on the phone-only touches of the layout
    std::string model;
    std::string mac;
    // The display the layouts were drawn for: taller ones stretch them and push some texts (the
    // login view's profile name) behind other views.
    double displayWidth = 320;  // units
    double displayHeight = 480;
};

// Defaults read from the host: OS name, model and the first hardware address.
DeviceFacts hostDeviceFacts();

}  // namespace fw
