/*
 * Drives the settings store, the saved games and the choice of the player's folder against real
 * files in a temporary program folder, checking the values read back and often the exact bytes
 * left on disk. A test makes its ProgramFolder before its stores, because the constructor sets
 * XDG_DATA_HOME for the whole process and the fallback folder is found through it. Put and Get
 * work inside "Dados", so what lands in the user's data folder is checked through the stores or by
 * path instead.
 */
#include "storage/settings_store.h"
#include "storage/game_files.h"
#include "storage/saved_games.h"

#include "platform/windows1252.h"
#include "platform/tabulim_error.h"
#include "storage/saved_games.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace tabulim {
namespace {

using testing::ProgramFolder;

TEST(SettingsStore, MissingFileSectionOrKeyGivesTheDefaultButAnEmptyValueDoesNot) {
  ProgramFolder folder;
  SettingsStore store(folder.Path());
  EXPECT_EQ(store.ReadConfig("Nivel", "1"), "1");
  folder.Put("Config.ini", "[Outra]\r\nNivel=5\r\n");
  // The key exists here, but under [Outra]; settings are looked up in [OPC], so the default still
  // applies.
  EXPECT_EQ(store.ReadConfig("Nivel", "1"), "1");
  folder.Put("Config.ini", "[OPC]\r\nSom=0\r\nJog1=\r\n");
  EXPECT_EQ(store.ReadConfig("Nivel", "1"), "1");
  // "Jog1=" has a value, the empty one, so the default must not replace it.
  EXPECT_EQ(store.ReadConfig("Jog1", "Jogador 1"), "");
  EXPECT_EQ(store.ReadConfig("Som", "1"), "0");
}

TEST(SettingsStore, SectionsAndKeysMatchWithoutRegardToCase) {
  ProgramFolder folder;
  SettingsStore store(folder.Path());
  folder.Put("Config.ini", "[opc]\r\nBRANCASEMBAIXO=True\r\n");
  EXPECT_EQ(store.ReadConfig("Brancasembaixo", "False"), "True");
  store.WriteConfig("brancasEmbaixo", "False");
  // The key takes the spelling of the latest write, while the section line keeps the spelling
  // found in the file.
  EXPECT_EQ(folder.Get("Config.ini"), "[opc]\r\nbrancasEmbaixo=False\r\n");
}

TEST(SettingsStore, WritingOneKeyKeepsEveryOtherByteOfAForeignFile) {
  ProgramFolder folder;
  SettingsStore store(folder.Path());
  // Mixes what a rewrite could easily normalize: a comment, a foreign section, blanks around a key
  // and its value, and a last section with bare line feeds.
  const QByteArray before =
      "; escrito por outro programa\r\n[Janela]\r\nx=10\r\n\r\n[OPC]\r\nSom=1\r\n  Linhas = 0 \r\n\r\n"
      "[Fim]\nunix=lf\n";
  folder.Put("Config.ini", before);
  store.WriteConfig("Som", "0");
  // Built from the input rather than typed out, so a change to any other byte fails the
  // comparison.
  QByteArray expected = before;
  expected.replace("Som=1", "Som=0");
  EXPECT_EQ(folder.Get("Config.ini"), expected);
  EXPECT_EQ(store.ReadConfig("Linhas", "1"), "0");

  // A new key goes at the end of its section, before the blank line that closes it.
  store.WriteConfig("Nivel", "3");
  // Goes on from the previous expectation, so the Som=0 written earlier must survive this write
  // too.
  expected.replace("  Linhas = 0 \r\n", "  Linhas = 0 \r\nNivel=3\r\n");
  EXPECT_EQ(folder.Get("Config.ini"), expected);

  // A new section is appended, the missing last line end added first.
  folder.Put("Config.ini", "[X]\r\na=1");
  store.WriteConfig("Som", "1");
  EXPECT_EQ(folder.Get("Config.ini"), "[X]\r\na=1\r\n[OPC]\r\nSom=1\r\n");

  // A bare CR ends no line: the last line is finished with its line feed first.
  folder.Put("Config.ini", "[OPC]\r\nNivel=1\r");
  store.WriteConfig("Som", "1");
  EXPECT_EQ(folder.Get("Config.ini"), "[OPC]\r\nNivel=1\r\nSom=1\r\n");
}

TEST(SettingsStore, AccentedTextIsStoredAsWindows1252) {
  ProgramFolder folder;
  SettingsStore store(folder.Path());
  store.WriteConfig("Jog1", QStringLiteral("Peão Intermediário €"));
  // One byte for each accented letter and for the euro sign, where UTF-8 would take two or three.
  // A hex escape in C++ runs on through every hex digit after it; here "o", "r" and the backslash
  // end the escapes.
  EXPECT_EQ(folder.Get("Config.ini"), "[OPC]\r\nJog1=Pe\xE3o Intermedi\xE1rio \x80\r\n");
  EXPECT_EQ(store.ReadConfig("Jog1", ""), QStringLiteral("Peão Intermediário €"));
}

TEST(SettingsStore, WithNowhereToWriteTheWriteFailsAndNoDadosIsCreated) {
  // No "Dados", and a plain file where the data folder would be, so neither place can take
  // Config.ini.
  ProgramFolder folder(false);
  SettingsStore store(folder.Path());
  try {
    store.WriteConfig("Som", "1");
    FAIL() << "the write should fail";
  } catch (const TabulimError& e) {
    EXPECT_EQ(e.Message(), IniFile::WriteFailedMessage(folder.UserFile("Config.ini")));
  }
  EXPECT_FALSE(QFileInfo::exists(folder.Path() + "/Dados"));
  EXPECT_EQ(store.ReadConfig("Som", "1"), "1");
}

// With a handler the failed write is handed to it instead (the program then plays on),
// both for the settings and for the saved games; a refused value still raises.
TEST(SettingsStore, AWriteFailureHandlerTakesTheFailedWriteButNotARefusedValue) {
  ProgramFolder folder(false);
  QStringList failed;
  // Both stores report into the one list, which is declared before them and so outlives them.
  const auto handler = [&failed](const QString& path) { failed << path; };
  SettingsStore settings(folder.Path());
  settings.SetWriteFailureHandler(handler);
  SavedGamesStore games(folder.Path());
  games.SetWriteFailureHandler(handler);

  EXPECT_NO_THROW(settings.WriteConfig("Som", "0"));
  EXPECT_NO_THROW(games.Save(0, "Partida", "FFTT1" + QString(64, ' '), "Ana", "CPU"));
  ASSERT_FALSE(failed.isEmpty());
  // First and last entries are compared, not the count: the test does not fix how many reports one
  // failed call makes.
  EXPECT_EQ(failed.front(), folder.UserFile("Config.ini"));
  EXPECT_EQ(failed.back(), folder.UserFile("tabulim.sav"));
  // The default "1" comes back, not the "0" just written: a failed write is not kept in memory as
  // if it had succeeded.
  EXPECT_EQ(settings.ReadConfig("Som", "1"), "1");
  EXPECT_FALSE(QFileInfo::exists(folder.Path() + "/Dados"));
  EXPECT_THROW(settings.WriteConfig("Jo=g1", "x"), TabulimError);
}

// A usable "Dados" beside the program keeps the player's files (a copy carried on a
// stick); otherwise they go to the user's data folder, which is made when missing.
TEST(SettingsStore, PlayerFilesLiveInDadosWhenUsableElseInTheUserDataFolder) {
  struct Case {
    const char* what;
    bool dados;
    bool dadosIsFile;
    bool expectDados;
  };
  for (const Case& c : {Case{"writable Dados", true, false, true}, Case{"no Dados", false, false, false},
                        Case{"Dados not a folder", false, true, false}}) {
    SCOPED_TRACE(c.what);
    // The second argument leaves the user's data folder free to be made, so the two cases without
    // a usable "Dados" have somewhere to fall back to.
    ProgramFolder folder(c.dados, true);
    if (c.dadosIsFile) {
      // The file takes the name "Dados" and is closed at the end of this block, before the folder
      // is located.
      QFile file(folder.Path() + "/Dados");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString expected = c.expectDados ? folder.Dados("Config.ini") : folder.UserFile("Config.ini");
    EXPECT_EQ(PlayerFiles::Locate(folder.Path()).ReadOnlyDados(), QString());
    SettingsStore store(folder.Path());
    EXPECT_EQ(store.Path(), expected);
    store.WriteConfig("Som", "0");
    // A second store on the same path must find the same folder again and read the value from
    // disk.
    EXPECT_EQ(SettingsStore(folder.Path()).ReadConfig("Som", "1"), "0");
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(SavedGamesStore(folder.Path()).Path(), QFileInfo(expected).path() + "/tabulim.sav");
  }
}

// A "Dados" the game cannot write (a read-only medium; the check is given, since root
// writes through any permission bits) is read while the data folder lacks a file; the
// first write of each file carries its whole content over, and "Dados" stays untouched.
TEST(PlayerFiles, AReadOnlyDadosIsReadUntilEachFileIsFirstWrittenToTheDataFolder) {
  ProgramFolder folder(true, true);
  const QByteArray config = "[OPC]\r\nSom=0\r\n";
  const QByteArray saves = "[save]\r\nGame0=Antiga\r\n[Game]\r\nAntiga=FFFT1\r\n";
  folder.Put("Config.ini", config);
  folder.Put("tabulim.sav", saves);
  // Put opens a file but makes no folders, so "partidas" has to exist first.
  ASSERT_TRUE(QDir(folder.Dados({})).mkdir("partidas"));
  folder.Put("partidas/jogo00.pgn", "[Event \"?\"]\n\n*\n");
  const QString dados = QDir(folder.Dados({})).absolutePath();
  // The given check answers false for "Dados" alone. Both sides go through absolutePath because
  // Dados({}) ends in a slash and would not match as plain text.
  const PlayerFiles files =
      PlayerFiles::Locate(folder.Path(), [&](const QString& f) { return QDir(f).absolutePath() != dados; });
  EXPECT_EQ(files.Folder(), folder.UserFile({}));
  EXPECT_EQ(files.ReadOnlyDados(), folder.Dados({}));

  QStringList carried;
  const auto told = [&](const QString& from, const QString& to) {
    // Asked from inside the handler, FirstCarriedOver holds for Config.ini, carried first, and not
    // for tabulim.sav after it.
    carried << from + " -> " + to + (files.FirstCarriedOver(QFileInfo(to).fileName()) ? " first" : "");
  };
  SettingsStore settings(files);
  settings.SetCarriedOverHandler(told);
  SavedGamesStore games(files);
  games.SetCarriedOverHandler(told);
  const GameFiles records(files);
  EXPECT_EQ(settings.ReadConfig("Som", "1"), "0");
  EXPECT_EQ(games.SlotName(0, {}), "Antiga");
  // Record 0 exists in "Dados" alone, so it is read there while its path for writing is already in
  // the data folder. Record 1 exists in neither, so reading also points to the data folder.
  EXPECT_EQ(records.RecordToRead(0), folder.Dados("partidas/jogo00.pgn"));
  EXPECT_EQ(records.RecordPath(0), folder.UserFile("partidas/jogo00.pgn"));
  EXPECT_EQ(records.RecordToRead(1), folder.UserFile("partidas/jogo01.pgn"));

  settings.WriteConfig("Nivel", "2");
  // The second write finds the file already in the data folder, so it must add no entry to the
  // carried list.
  settings.WriteConfig("Nivel", "3");
  games.Save(1, "Nova", "TFFT2", "Ana", "CPU");
  EXPECT_EQ(carried, QStringList({folder.Dados("Config.ini") + " -> " + folder.UserFile("Config.ini") + " first",
                                  folder.Dados("tabulim.sav") + " -> " + folder.UserFile("tabulim.sav")}));
  EXPECT_EQ(settings.Path(), folder.UserFile("Config.ini"));
  // Som was never written here; "0" can only have come over with the rest of the file, since the
  // default is "1".
  EXPECT_EQ(settings.ReadConfig("Som", "1"), "0");
  EXPECT_EQ(settings.ReadConfig("Nivel", "1"), "3");
  EXPECT_EQ(games.SlotName(0, {}), "Antiga");
  EXPECT_EQ(games.SlotName(1, {}), "Nova");
  EXPECT_EQ(folder.Get("Config.ini"), config);
  EXPECT_EQ(folder.Get("tabulim.sav"), saves);
}

TEST(SettingsStore, ValuesThatWouldReadBackDifferentlyAreRefused) {
  ProgramFolder folder;
  SettingsStore store(folder.Path());
  store.WriteConfig("Jog1", "Ana");
  // Written as it stands, the first value would end its line early and leave a second line, Som=0,
  // to be read as a setting.
  for (const char* value : {"a\r\nSom=0", "linha\nnova"}) EXPECT_THROW(store.WriteConfig("Jog1", value), TabulimError);
  // A line splits at its first "=", so this would read back as key "Jo" with the value "g1=x".
  EXPECT_THROW(store.WriteConfig("Jo=g1", "x"), TabulimError);
  EXPECT_EQ(folder.Get("Config.ini"), "[OPC]\r\nJog1=Ana\r\n");
}

TEST(SettingsStore, PathRuleAndPortFallbacks) {
  EXPECT_EQ(DadosPath("/opt/tabulim", "Config.ini"), "/opt/tabulim/Dados/Config.ini");
  EXPECT_EQ(DadosPath("/opt/tabulim/", "Config.ini"), "/opt/tabulim/Dados/Config.ini");
  EXPECT_EQ(DadosPath("/opt/tabulim//", "tabulim.sav"), "/opt/tabulim/Dados/tabulim.sav");

  ProgramFolder folder;
  SettingsStore store(folder.Path());
  EXPECT_EQ(store.GetPortaSugerida(), 2001);
  EXPECT_EQ(store.GetPortaLocal(), 2001);
  store.WriteConfig("PortaSugerida", "2300");
  // The local port falls back to the suggested one, and that one to 2001. A text that is no number
  // counts as missing, so with "porta" and "x" stored both steps fall through to 2001.
  EXPECT_EQ(store.GetPortaLocal(), 2300);
  store.WriteConfig("PortaLocal", "porta");
  EXPECT_EQ(store.GetPortaLocal(), 2300);
  store.WriteConfig("PortaSugerida", "x");
  EXPECT_EQ(store.GetPortaSugerida(), 2001);
  EXPECT_EQ(store.GetPortaLocal(), 2001);
  store.WriteConfig("PortaLocal", "3000");
  EXPECT_EQ(store.GetPortaLocal(), 3000);
}

TEST(SettingsStore, IntegerConversion) {
  int out = 0;
  for (const char* good : {"1", " 4", "-2", "+3"}) EXPECT_TRUE(TrySettingToInt(good, out)) << good;
  // Blanks are accepted before the number but not after it: " 4" converts and "4 " does not.
  for (const char* bad : {"", "x", "1x", "4 ", "1.5", "yes"}) EXPECT_FALSE(TrySettingToInt(bad, out)) << bad;
  EXPECT_THROW(SettingToInt("x"), TabulimError);
  EXPECT_EQ(SettingToInt(" 9"), 9);
}

// One file content and the value expected for `key`; "def" is the default passed in, so expecting
// it means that the key is not found. The content is a QByteArray because it may hold NUL bytes.
struct MalformedCase {
  const char* name;
  QByteArray bytes;
  const char* key;
  QString expected;
};

TEST(IniFile, MalformedFilesReadWithoutHarm) {
  const QByteArray longLine = "Jog1=" + QByteArray(100 * 1024, 'a') + "\r\n";
  // The cut at 2047 counts the value alone, without "Jog1=". The NUL case gives its length, 22,
  // because a QByteArray made from a plain C string would stop at the NUL: 7 bytes of section
  // line, 5 of "Jog1=", 3 of "Ana", 5 up to "xyz" and 2 of line end.
  const MalformedCase cases[] = {
      {"binary bytes", QByteArrayLiteral("[OPC]\r\n\x00\x01\xFF\xFE=\x02\r\nSom=0\r\n"), "Som", "0"},
      {"a line of 100 kB is cut at 2047", "[OPC]\r\n" + longLine, "Jog1", QString(2047, 'a')},
      {"missing ]: the line is a key of the section before", "[OPC]\r\n[Outra\r\nSom=0\r\n", "Som", "0"},
      {"missing ] before the section", "[Outra\r\nSom=0\r\n", "Som", "def"},
      {"duplicate sections: only the first counts", "[OPC]\r\nSom=0\r\n[OPC]\r\nNivel=4\r\n", "Nivel", "def"},
      {"duplicate keys: the first counts", "[OPC]\r\nSom=0\r\nSom=1\r\n", "Som", "0"},
      {"blanks and quotes dropped", "[ OPC ]\r\n  Som  =  \"0\"  \r\n", "Som", "0"},
      {"a key without = has no value", "[OPC]\r\nSom\r\n", "Som", "def"},
      {"value with = in it", "[OPC]\r\nSom=a=b\r\n", "Som", "a=b"},
      {"a value ends at a NUL byte", QByteArray("[OPC]\r\nJog1=Ana\x00\x01xyz\r\n", 22), "Jog1", "Ana"},
  };
  for (const auto& c : cases) {
    testing::ProgramFolder folder;
    folder.Put("Config.ini", c.bytes);
    SettingsStore store(folder.Path());
    EXPECT_EQ(store.ReadConfig(c.key, "def"), c.expected) << c.name;
    // What was read can be written back.
    store.WriteConfig(c.key, store.ReadConfig(c.key, "def"));
    // Writing into it must not lose what was there.
    store.WriteConfig("Nivel", "2");
    EXPECT_EQ(store.ReadConfig("Nivel", "def"), "2") << c.name;
    // Compares five bytes, the start of the first section line, which lies ahead of anything the
    // two writes may change or add.
    EXPECT_TRUE(folder.Get("Config.ini").startsWith(c.bytes.left(5))) << c.name;
  }
}

}  // namespace
}  // namespace tabulim
