/*
 * Checks the text form of a saved game and the ini file that keeps it. The text is four T or F
 * flags, one level character and the board. In tabulim.sav a slot key under [save] holds the
 * game's name, and that name is in turn the key of the text under [Game], with N1 and N2 added for
 * the two labels. Names therefore have to work both as value and as key, which most of the
 * refusals here come from. Each test makes its own folder, so none depends on another.
 */
#include "storage/saved_games.h"

#include "platform/tabulim_error.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::ProgramFolder;

// Eight rows of eight, lower-case pieces first, with a blank for each empty square.
const QString kStart = QStringLiteral("rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR");

TEST(SavedGamesStore, TextAndFileLayoutAreThoseOfOtherCopies) {
  SavedGame g;
  g.computerPlaysBlack = true;
  g.whiteToMove = true;
  g.level = 3;
  g.position = kStart;
  const QString text = EncodeSavedGame(g);
  // The flags are, in order, computer plays White, computer plays Black, White on top and White to
  // move: F, T, F, T, then level 3.
  EXPECT_EQ(text, "FTFT3" + kStart);
  const SavedGameReading read = DecodeSavedGame(text);
  EXPECT_FALSE(read.computerPlaysWhite);
  EXPECT_TRUE(read.computerPlaysBlack);
  EXPECT_FALSE(read.whiteOnTop);
  EXPECT_TRUE(read.whiteToMove);
  EXPECT_EQ(read.level, "3");
  EXPECT_EQ(read.position, kStart.toStdString());
  const SavedGameReading shortText = DecodeSavedGame("TT");  // never read past its end
  EXPECT_TRUE(shortText.computerPlaysBlack);
  EXPECT_FALSE(shortText.whiteOnTop);
  EXPECT_EQ(shortText.level, "");
  EXPECT_EQ(shortText.position, "");
  g.level = 12;  // never widens the level field
  // Character 4 is the level. Two digits there would push the whole board one place to the right,
  // so 12 is written as 0.
  EXPECT_EQ(EncodeSavedGame(g).mid(4, 1), "0");

  ProgramFolder folder;
  SavedGamesStore store(folder.Path());
  store.Save(4, "Game5", text, "Principiante", "Ana");
  EXPECT_EQ(folder.Get("tabulim.sav"), "[save]\r\nGame4=Game5\r\n[Game]\r\nGame5=FTFT3" + kStart.toLatin1() +
                                           "\r\nGame5N1=Principiante\r\nGame5N2=Ana\r\n");
  store.Delete(store.FindSlot("Game5"), "Game5");
  // Deleting takes out the slot and the game's text but leaves both labels in the file.
  EXPECT_EQ(folder.Get("tabulim.sav"), "[save]\r\n[Game]\r\nGame5N1=Principiante\r\nGame5N2=Ana\r\n");

  // Written elsewhere: "Save" in capitals, keys in any case, blanks around "=".
  folder.Put("tabulim.sav", "[Save]\r\ngame7 = Final\r\nGame9=final\r\n[GAME]\r\nFINAL=TFTF0x\r\nfinaln2=Rui\r\n");
  EXPECT_EQ(store.SlotName(7, "Vazio"), "Final");
  EXPECT_EQ(store.SlotName(8, "Vazio"), "Vazio");
  EXPECT_EQ(store.FindSlot("final"), 9);  // exact, case-sensitive
  // Keys ignore case, so "Final" finds the FINAL line, although FindSlot above tells the names
  // "Final" and "final" apart.
  EXPECT_EQ(store.GameText("Final"), "TFTF0x");
  EXPECT_EQ(store.NameLabel("Final", 2), "Rui");
  EXPECT_EQ(store.NameLabel("Final", 1), "");
}

// The labels are names from the scoreboard, a peer's nick among them; a value that
// cannot be written stops the save before anything is written.
TEST(SavedGamesStore, ALabelWithALineBreakIsKeptOnOneLineAndARefusedSaveWritesNothing) {
  ProgramFolder folder;
  SavedGamesStore store(folder.Path());
  store.Save(0, "Final", "FFFT1" + kStart, "Ana\r\nSouza", QStringLiteral("Bia") + QChar(0) + "\n");
  // The carriage return and the line feed each turn into a blank, hence two of them.
  EXPECT_EQ(store.NameLabel("Final", 1), "Ana  Souza");
  EXPECT_EQ(store.NameLabel("Final", 2), "Bia");
  EXPECT_EQ(store.GameText("Final"), "FFFT1" + kStart);

  const QByteArray before = folder.Get("tabulim.sav");
  // The line break in the text would start a new section in the file. The slot must stay empty
  // too, or it would name a game that has no text.
  EXPECT_THROW(store.Save(1, "Outro", "FFFT1\r\n[save]", "Ana", "Bia"), TabulimError);
  EXPECT_EQ(folder.Get("tabulim.sav"), before);
  EXPECT_EQ(store.SlotName(1, "Vazio"), "Vazio");
}

TEST(SavedGamesStore, AcceptedNamesReadBackAsTypedAndTheOthersAreRefused) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // Quotes inside a name are fine and only a pair around the whole of it is refused. Blanks are
  // refused at the ends, not in the middle.
  const Case cases[] = {
      {"Abertura espanhola", true},
      {"Ação rápida: 1.e4 ç", true},
      {"x;y \"z\" 'w", true},
      {"Vazio", true},
      {"a=b", false},
      {"[x", false},
      {"x]", false},
      {"a\nb", false},
      {"a\r", false},
      {" x", false},
      {"x ", false},
      {"\tx", false},
      {"", false},
      {"   ", false},
      {"\"x\"", false},
      {"'x'", false},
      {"日本", false},
  };
  ProgramFolder folder;
  SavedGamesStore store(folder.Path());
  int slot = 0;
  for (const Case& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    const QString problem = SavedGamesStore::NameProblem(name);
    EXPECT_EQ(problem.isEmpty(), c.accepted) << c.name;
    // Refused names use up no slot, so the accepted ones fill 0, 1, 2 and 3.
    if (!c.accepted) continue;
    store.Save(slot, name, "FFFT1" + kStart, "up " + name, "down");
    EXPECT_EQ(store.SlotName(slot, {}), name) << c.name;
    EXPECT_EQ(store.GameText(store.SlotName(slot, {})), "FFFT1" + kStart) << c.name;
    EXPECT_EQ(store.NameLabel(name, 1), "up " + name) << c.name;
    ++slot;
  }

  EXPECT_TRUE(SavedGamesStore::SameKey("Final", "FINAL"));
  // The first label of "jogo" has the key "jogoN1", which is the same key as a game called
  // "JogoN1". Only N1 and N2 are label keys, so "JogoN3" is free.
  EXPECT_TRUE(SavedGamesStore::LabelKeyClash("JogoN1", "jogo"));
  EXPECT_TRUE(SavedGamesStore::LabelKeyClash("Jogo", "JOGOn2"));
  EXPECT_FALSE(SavedGamesStore::LabelKeyClash("JogoN3", "Jogo"));
}

TEST(SavedGamesStore, WithoutTheDadosFolderSlotsReadEmptyAndSavingFails) {
  ProgramFolder folder(false);
  SavedGamesStore store(folder.Path());
  EXPECT_EQ(store.SlotName(0, "Vazio"), "Vazio");
  // Caught by hand and not with EXPECT_THROW, because the message has to be compared as well.
  try {
    store.Save(0, "x", "FFFT1", "", "");
    ADD_FAILURE() << "saved without Dados";
  } catch (const TabulimError& e) {
    EXPECT_EQ(e.Message(), IniFile::WriteFailedMessage(store.Path()));
  }
}

}  // namespace
}  // namespace tabulim
