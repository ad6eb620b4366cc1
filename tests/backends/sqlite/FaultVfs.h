// A SQLite VFS over the system's own that fails on request the way a bad disk does: a read-only
// file or folder, a full disk, a lock held by another process, write errors. Tests run as root
// in CI, where file modes stop nothing, so the store's disk failures are made here instead.
#pragma once

namespace lb::test {

enum class Fault {
  None,
  ReadOnlyFile,    // the main file opens read-only
  ReadOnlyFolder,  // no new file (journal, WAL, -shm) can be made, nothing can be deleted
  DiskFull,        // every write and every growth of the -shm fails with SQLITE_FULL
  Locked,          // another process holds a lock on the file: every lock request is busy
  WriteError,      // every write and sync fails with an I/O error
};

/// Registers the VFS (once, by the name kName) and sets the fault for its files; the fault goes
/// back to None when the object is destroyed. Open stores with PrefsOpenOptions::vfs = kName.
class FaultVfs {
public:
  static constexpr const char* kName = "lb-fault";
  explicit FaultVfs(Fault fault = Fault::None);
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;
  void Set(Fault fault);
};

}  // namespace lb::test
