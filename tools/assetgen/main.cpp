// assetgen: synthesises the game's songs and sound effects into the build's asset folder.
//   assetgen --out DIR [--only NAME]    generate everything, or one item
//   assetgen --list                     list the items and their files
#include "Catalog.h"
#include "platform/Log.h"

#include <cstdio>
#include <string>

namespace {

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: assetgen --out DIR [--only NAME]\n"
      "       assetgen --list\n"
      "       assetgen --help\n"
      "Synthesises the songs, sound effects and menu clips as Ogg Vorbis under DIR.\n"
      "NAME is an item from --list, one of its files, or a resource path (Music/GameOver).\n",
      to);
}

void PrintList() {
  for (const auto& clip : lb::assetgen::Catalog()) {
    std::printf("%s\n", clip.name.c_str());
    for (const auto& o : clip.outputs) std::printf("    %s\n", o.path.c_str());
  }
  std::printf("%s\n    audio/songs/songs.json\n", lb::assetgen::kSongIndexName);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--list") {
      PrintList();
      return 0;
    }
    if ((arg == "--out" || arg == "--only") && hasValue) {
      (arg == "--out" ? out : only) = argv[++i];
      continue;
    }
    bool known = arg == "--out" || arg == "--only";
    lb::Log::Error("assetgen: ", known ? "missing value for " : "unknown argument ", arg);
    PrintUsage(stderr);
    return 2;
  }
  if (out.empty()) {
    lb::Log::Error("assetgen: --out DIR is required");
    PrintUsage(stderr);
    return 2;
  }
  return lb::assetgen::Generate(out, only) ? 0 : 1;
}
