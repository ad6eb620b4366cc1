// Installing the song decoder, the analyser and the library, and taking them down in order.
#include "app/SongSetup.h"

#include "platform/SettingTable.h"

namespace lb::app {

std::filesystem::path MusicFolderSetting(const nlohmann::json& settings, bool ownFolder) {
  const std::string folder = SettingText(settings, "music.folder");
  if (!folder.empty()) return folder;
  return ownFolder ? Marvolt::ChooseMusicFolder("") : std::filesystem::path();
}

SongSetup::SongSetup(const std::filesystem::path& dataFolder, const std::filesystem::path& musicFolder) {
#if LB_WINDOWED
  SetSongDecoder(&decoder_);
#endif
  SetSongAnalyzerFactory(&analyzers_);
  library_ = std::make_unique<Marvolt::SongLibrary>(dataFolder, musicFolder);
  Marvolt::SetSongLibrary(library_.get());
  library_->Scan();
}

SongSetup::~SongSetup() {
  // The worker stops (and is joined) before the decoder it reads with goes.
  Marvolt::SetSongLibrary(nullptr);
  library_.reset();
  SetSongAnalyzerFactory(nullptr);
  SetSongDecoder(nullptr);
}

}  // namespace lb::app
