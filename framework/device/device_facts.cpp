/*
 * Fills DeviceFacts from Qt's system information and network interfaces; the display size keeps
 * the struct's defaults.
 */
#include "framework/device/device_facts.h"

#include <QNetworkInterface>
#include <QSysInfo>

namespace fw {

namespace {

std::string firstHardwareAddress() {
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const QString mac = nic.hardwareAddress();
        // Interfaces reporting an empty or all-zero address are skipped; the first left in Qt's
        // order wins, empty when none.
        if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00")) continue;
        return mac.toStdString();
    }
    return {};
}

}  // namespace

DeviceFacts hostDeviceFacts() {
    DeviceFacts facts;
    facts.osName = QSysInfo::productType().toStdString();
    QString model = QSysInfo::prettyProductName();
    // Falls back to the host name when no product name is reported.
    if (model.isEmpty()) model = QSysInfo::machineHostName();
    facts.model = model.toStdString();
    facts.mac = firstHardwareAddress();
    return facts;
}

}  // namespace fw
