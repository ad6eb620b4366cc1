// The fault-injecting VFS: each file wraps one of the default VFS and answers for it when the
// current fault says so. Only what the store touches is faulted; the rest passes through.
#include "FaultVfs.h"

#include <unistd.h>

#include <sqlite3.h>

namespace lb::test {

namespace {

// One fault is shared by all files opened through this VFS and is looked up at each call, so Set
// also changes how files that are already open behave. The exception is the read-only mode chosen
// in Open, which stays with a file until it is closed.
Fault current = Fault::None;
sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty;

// The wrapper sits first; the real file's storage follows it in the same allocation.
struct FaultFile {
  // Must stay the first member: SQLite hands back the sqlite3_file pointer it gave to Open, and
  // Inner casts that pointer to FaultFile.
  sqlite3_file base;
  sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->inner; }
const sqlite3_io_methods* M(sqlite3_file* f) { return Inner(f)->pMethods; }

int Close(sqlite3_file* f) { return M(f) ? M(f)->xClose(Inner(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return M(f)->xRead(Inner(f), buf, n, off); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (current == Fault::DiskFull) return SQLITE_FULL;
  if (current == Fault::WriteError) return SQLITE_IOERR_WRITE;
  return M(f)->xWrite(Inner(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (current == Fault::WriteError) return SQLITE_IOERR_TRUNCATE;
  return M(f)->xTruncate(Inner(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (current == Fault::WriteError) return SQLITE_IOERR_FSYNC;
  return M(f)->xSync(Inner(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Inner(f), size); }
// The busy answer comes before the real file is asked, so its lock level stays as it was. Unlock
// has no fault, so a lock taken before the fault was set can still be released.
int Lock(sqlite3_file* f, int level) {
  if (current == Fault::Locked) return SQLITE_BUSY;
  return M(f)->xLock(Inner(f), level);
}
int Unlock(sqlite3_file* f, int level) { return M(f)->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  if (current == Fault::Locked) {
    *out = 1;
    // The query itself succeeds; the 1 in out is what tells SQLite that a reserved lock is held.
    return SQLITE_OK;
  }
  return M(f)->xCheckReservedLock(Inner(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) { return M(f)->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return M(f)->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Inner(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  // The unix VFS makes the -shm itself, past xOpen: a folder or disk that allows no new file
  // shows here.
  if (current == Fault::ReadOnlyFolder) return SQLITE_CANTOPEN;
  if (current == Fault::DiskFull) return SQLITE_IOERR_SHMSIZE;
  return M(f)->xShmMap(Inner(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  if (current == Fault::Locked) return SQLITE_BUSY;
  return M(f)->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { M(f)->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return M(f)->xShmUnmap(Inner(f), deleteFlag); }

// Version 2: no memory-mapped reads, so every page goes through Read.
const sqlite3_io_methods kMethods = {2,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  f->inner = reinterpret_cast<sqlite3_file*>(f + 1);
  // Both method pointers are cleared before the first return, because SQLite closes a file with
  // non-null pMethods even when its open failed.
  f->inner->pMethods = nullptr;
  f->base.pMethods = nullptr;
  // Only a file that does not exist yet is refused, so an existing database opened with the create
  // flag still opens. SQLite passes a null name for temporary files, hence the test before access.
  if (current == Fault::ReadOnlyFolder && (flags & SQLITE_OPEN_CREATE) && name && ::access(name, F_OK) != 0) {
    return SQLITE_CANTOPEN;
  }
  if (current == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE)) {
    // The create flag goes too, since SQLite allows it only together with read-write.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  int rc = real->xOpen(real, name, f->inner, flags, outFlags);
  // The wrapper gets its methods whenever the real file has them, whatever rc says, so SQLite's
  // later close reaches the real file.
  if (f->inner->pMethods) f->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (current == Fault::ReadOnlyFolder) return SQLITE_IOERR_DELETE;
  return real->xDelete(real, name, syncDir);
}

}  // namespace

FaultVfs::FaultVfs(Fault fault) {
  // A non-null real marks the set-up as done, so later objects only change the fault. SQLite keeps
  // the pointer to faulty, which therefore has static storage and outlives each FaultVfs.
  if (!real) {
    real = sqlite3_vfs_find(nullptr);
    faulty = *real;
    faulty.pNext = nullptr;
    faulty.zName = kName;
    // SQLite allocates this many bytes per file, room for the wrapper and the real file that Open
    // places right behind it.
    faulty.szOsFile = int(sizeof(FaultFile)) + real->szOsFile;
    faulty.xOpen = Open;
    faulty.xDelete = Delete;
    // The 0 leaves the system's VFS as the default, so only connections that ask for kName meet
    // the faults.
    sqlite3_vfs_register(&faulty, 0);
  }
  current = fault;
}

// The VFS stays registered, and files still open simply pass through from here on.
FaultVfs::~FaultVfs() { current = Fault::None; }

void FaultVfs::Set(Fault fault) { current = fault; }

}  // namespace lb::test
