#pragma once

#include <memory>
#include <string>

#include "framework/store/property_store.h"

namespace fw {

// Makes sure the data folder exists and is private: missing folders (intermediate ones too) are
// created 0700 whatever the umask; an existing folder that other users can write is refused and
// left exactly as it is, and so is one this user cannot write. Throws StoreError with a message
// that names the folder and the cause.
void prepareDataFolder(const std::string& folder);

// The property store of a data folder, for this process alone: the folder is prepared, then
// locked (an flock on the folder itself, which no removal of a file inside it undoes: a second
// copy of the app on the same folder gets a StoreError naming it before anything in the folder
// is made or opened), then the store file "quenlio.db" is opened inside the folder so locked,
// which the store holds from then on wherever it is moved (SqliteStore). The lock lasts as long as
// the store object, or until the process ends however it ends.
std::unique_ptr<PropertyStore> openDataFolderStore(const std::string& folder);

}  // namespace fw
