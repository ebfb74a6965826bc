// The words of a failed write, on the real store over a file layer that fails as a failing disk
// does: each action that writes, each reason. What an alert says the store holds is what a
// restart finds (the files copied as a kill leaves them).
#include <sqlite3.h>

#include <QTemporaryDir>
#include <filesystem>

#include "app/saving.h"
#include "framework/store/sqlite_store.h"
#include "tests/support/faulty_vfs.h"
#include "tests/support/flow_fixture.h"

namespace quenlio::testing {
namespace {

namespace fs = std::filesystem;

// The five store operations under test, each run through its own helper in act().
enum class Action { Save, Delete, SaveReplacing, DeleteSecret, Nonce };

// Where the file layer fails: `kind` picks the log operation, `code` is the SQLite result returned
// and `error` the errno. In the table, EIO gives "(Input/output error)" and ENOSPC gives "the disk
// is full".
struct Fault {
    enum Kind { SyncOnce, SyncAlways, Write, EmptiedLogSync } kind;
    int code;
    int error;
};

// `message` is the exact alert text expected, or for the counter the error its request would fail
// with; an empty string means none.
struct Case {
    const char* name;
    Action action;
    Fault fault;
    const char* message;  // "": none
};

// Lets gtest print a failing parameter by its name rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Short names for the two extended SQLite I/O codes the table uses.
constexpr int kSyncFailed = SQLITE_IOERR_FSYNC, kWriteFailed = SQLITE_IOERR_WRITE;

class FailureTexts : public FlowTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Declared before `folder`, which is initialised from its path; members initialise in
    // declaration order.
    QTemporaryDir temp;
    fs::path folder = temp.path().toStdString();
    fw::testing::FaultyVfs vfs;
    std::unique_ptr<fw::SqliteStore> disk;

    // Seeds an active profile, its saved copy and a counter of 7 in one transaction, then builds
    // the platform and App over this store.
    void startOnDisk() {
        disk = std::make_unique<fw::SqliteStore>((folder / "quenlio.db").string());
        disk->transaction([&] {
            for (const char* key : {"api", "alice.api"}) disk->set(key, kApiKey);
            for (const char* key : {"secret", "alice.secret"}) disk->set(key, "old container");
            disk->set("nonce", "7");
        });
        disk->prepareForWrites();
        platform = std::make_unique<fw::Platform>(
            fw::Platform{ui, queue, timers, transport, *disk, scanner, settings});
        app = std::make_unique<App>(*platform);
    }

    // Each fault hits the first matching log operation. The third argument is true only for
    // SyncAlways, the case whose sync keeps failing.
    void arm(const Fault& f) {
        switch (f.kind) {
            case Fault::SyncOnce:
                return vfs.failLogSync(1, f.code, false, f.error);
            case Fault::SyncAlways:
                return vfs.failLogSync(1, f.code, true, f.error);
            case Fault::Write:
                return vfs.failLogWrite(1, f.code, false, f.error);
            case Fault::EmptiedLogSync:
                return vfs.failEmptiedLogSync(f.code, f.error);
        }
    }

    // The message the action shows, or its request would fail with.
    std::string act(Action action) {
        // The new container goes to both the active and the saved secret, so holds() needs to
        // check only the active one.
        const auto replace = [&] {
            disk->set("secret", "new container");
            disk->set("alice.secret", "new container");
        };
        // Removes both the active pair and the saved pair of the seeded profile.
        const auto remove = [&] {
            for (const char* key : {"alice.api", "alice.secret", "api", "secret"})
                disk->remove(key);
        };
        switch (action) {
            case Action::Save:
                saveTogether(*app, replace, "The PIN");
                break;
            case Action::Delete:
                deleteTogether(*app, remove, "The profile");
                break;
            case Action::SaveReplacing:
                saveReplacingSecret(*app, replace, "The PIN");
                break;
            case Action::DeleteSecret:
                deleteSecret(*app, remove, "The profile");
                break;
            // When drawNonce fails, the alert text below is returned. When it succeeds, no alert
            // is shown and the text is whatever nonceOnDisk reports for the pending sync, empty
            // when there is none.
            case Action::Nonce: {
                fw::PendingSync durable;
                if (!drawNonce(*app, &durable)) break;
                return nonceOnDisk(durable).value_or("");
            }
        }
        return alert() ? alert()->message : "";
    }

    // Whether `store` holds the action's writes.
    static bool holds(Action action, fw::PropertyStore& store) {
        switch (action) {
            case Action::Save:
            case Action::SaveReplacing:
                return store.get("secret") == "new container";
            case Action::Delete:
            case Action::DeleteSecret:
                return !store.has("api") && !store.has("alice.secret");
            case Action::Nonce:
                return store.get("nonce") == "8";
        }
        return false;
    }

    // Copies the database and its log as they are, without closing the open store, and reopens the
    // copy as a fresh store, as a process killed here would leave them.
    bool heldAfterKill(Action action) {
        const fs::path copy = folder / "killed";
        fs::create_directory(copy);
        // The log file may not exist, so only the files present are copied.
        for (const char* name : {"quenlio.db", "quenlio.db-wal"})
            if (fs::exists(folder / name)) fs::copy_file(folder / name, copy / name);
        fw::SqliteStore restarted((copy / "quenlio.db").string());
        return holds(action, restarted);
    }
};

TEST_P(FailureTexts, SayWhatFailedAndWhyAndMatchWhatTheStoreHolds) {
    const Case& c = GetParam();
    startOnDisk();
    arm(c.fault);
    EXPECT_EQ(act(c.action), c.message);
    // Healed before the checks, so the reads below and the restarted copy meet no injected fault.
    vfs.heal();
    // Only "could not be saved" or "could not be deleted" leaves the writes out.
    const bool held = std::string(c.message).find("could not be ") == std::string::npos ||
                      std::string(c.message).find("wiped") != std::string::npos;
    // By the computed rule, "could not be saved" gives false, while "may not be safe … holds it",
    // a wipe failure and the counter's "" give true. A wipe fails only after the writes went in.
    EXPECT_EQ(holds(c.action, *disk), held);
    // A copy taken as a kill would leave it must agree, so the alert's claim matches what a
    // restart finds.
    EXPECT_EQ(heldAfterKill(c.action), held);
}

// Against a save or delete, a single failed sync is reported as not saved, while a sync that keeps
// failing is reported as done but perhaps not durable after the store was reopened. For the
// counter, a single failed sync raises no message at all.
INSTANTIATE_TEST_SUITE_P(
    ActionsAndReasons, FailureTexts,
    ::testing::Values(
        Case{"SaveSyncFailsOnce",
             Action::Save,
             {Fault::SyncOnce, kSyncFailed, EIO},
             "The PIN could not be saved: the disk cannot be written (Input/output error)."},
        Case{"SaveWriteDiskFull",
             Action::Save,
             {Fault::Write, SQLITE_FULL, ENOSPC},
             "The PIN could not be saved: the disk is full."},
        Case{"SaveWriteReadOnly",
             Action::Save,
             {Fault::Write, kWriteFailed, EROFS},
             "The PIN could not be saved: the disk cannot be written (Read-only file system)."},
        Case{"SaveSyncKeepsFailing",
             Action::Save,
             {Fault::SyncAlways, kSyncFailed, EIO},
             "The PIN may not be safe on the disk: the disk cannot be written (Input/output "
             "error). The store was opened again and holds it."},
        Case{"SaveSyncDiskFull",
             Action::Save,
             {Fault::SyncAlways, kSyncFailed, ENOSPC},
             "The PIN may not be safe on the disk: the disk is full. The store was opened again "
             "and holds it."},
        Case{"DeleteSyncFailsOnce",
             Action::Delete,
             {Fault::SyncOnce, kSyncFailed, EIO},
             "The profile could not be deleted: the disk cannot be written (Input/output "
             "error)."},
        Case{"DeleteWriteDiskFull",
             Action::Delete,
             {Fault::Write, SQLITE_FULL, ENOSPC},
             "The profile could not be deleted: the disk is full."},
        Case{"DeleteSyncKeepsFailing",
             Action::Delete,
             {Fault::SyncAlways, kSyncFailed, EIO},
             "The profile's deletion may not be safe on the disk: the disk cannot be written "
             "(Input/output error). The store was opened again and no longer holds it."},
        Case{"WipeAfterSaveFails",
             Action::SaveReplacing,
             {Fault::EmptiedLogSync, kSyncFailed, EIO},
             "The replaced data could not be wiped from the disk: the disk cannot be written "
             "(Input/output error)."},
        Case{"WipeAfterDeleteDiskFull",
             Action::DeleteSecret,
             {Fault::EmptiedLogSync, kSyncFailed, ENOSPC},
             "The deleted data could not be wiped from the disk: the disk is full."},
        Case{"NonceWriteDiskFull",
             Action::Nonce,
             {Fault::Write, SQLITE_FULL, ENOSPC},
             "The request counter could not be saved: the disk is full."},
        // The log is then copied into the store, synced: the count is on disk after all.
        Case{"NonceSyncFailsOnce", Action::Nonce, {Fault::SyncOnce, kSyncFailed, EIO}, ""},
        Case{"NonceSyncKeepsFailing",
             Action::Nonce,
             {Fault::SyncAlways, kSyncFailed, EIO},
             "The request counter may not be safe on the disk: the disk cannot be written "
             "(Input/output error). The store was opened again and holds it."},
        Case{"NonceSyncDiskFull",
             Action::Nonce,
             {Fault::SyncAlways, kSyncFailed, ENOSPC},
             "The request counter may not be safe on the disk: the disk is full. The store was "
             "opened again and holds it."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenlio::testing
