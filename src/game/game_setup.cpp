#include "game/game_setup.h"

#include "game/opponent_levels.h"
#include "storage/settings_store.h"

namespace tabulim {

namespace {

QString Flag(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// A name pasted with its line break: the settings file and the peer keep a name on one
// line, so the break goes (a blank between the lines) and the game starts all the same.
QString OneLine(const QString& text) {
  QStringList lines;
  QString line;
  for (const QChar c : text + QLatin1Char('\n')) {
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0)) {
      line += c;
    } else if (!line.isEmpty()) {
      lines << line;
      line.clear();
    }
  }
  return lines.join(QLatin1Char(' '));
}

NewGameChoice NamesOnOneLine(NewGameChoice choice) {
  for (QString* name : {&choice.playerName, &choice.player1, &choice.player2, &choice.lobbyNick, &choice.ipNick})
    *name = OneLine(*name);
  return choice;
}

}  // namespace

BoardStart GameSetup::Take(const NewGameChoice& typed, const QTime& now) {
  const NewGameChoice choice = NamesOnOneLine(typed);
  state_.LocalScore = 0;
  state_.OpponentScore = 0;
  state_.LobbyGame = false;
  BoardStart start;
  switch (choice.type) {
    case NewGameChoice::Computer:
      state_.WhiteAtBottom = choice.whiteAtBottom;
      state_.PlayWhite = choice.playWhite;
      state_.LocalName = choice.playerName.trimmed().isEmpty() ? QStringLiteral("Jogador") : choice.playerName;
      start.whiteOnTop = !choice.whiteAtBottom;
      settings_.WriteConfig(QStringLiteral("T_J"), QStringLiteral("1"));
      state_.Link.Withdrawn();
      ChooseLevel(state_, choice.levelIndex);
      // The scoreboard puts the level's name in its place.
      state_.OpponentName = QStringLiteral("CPU ");
      state_.GameStartTime = now;
      start.computerPlaysWhite = !choice.playWhite;
      start.computerPlaysBlack = choice.playWhite;
      start.computerOpens = !choice.playWhite;
      break;
    case NewGameChoice::TwoPlayers:
      start.whiteOnTop = false;
      settings_.WriteConfig(QStringLiteral("T_J"), QStringLiteral("2"));
      state_.Player1Name = choice.player1;
      state_.Player2Name = choice.player2;
      state_.Link.Withdrawn();
      state_.GameStartTime = now;
      state_.LocalName = state_.Player1Name;
      state_.OpponentName = state_.Player2Name;
      break;
    case NewGameChoice::Lobby:
      state_.LobbyGame = true;
      if (choice.lobbyPort) settings_.WriteConfig(QStringLiteral("PortaLocal"), *choice.lobbyPort);
      settings_.WriteConfig(QStringLiteral("T_J"), QStringLiteral("3"));
      state_.LobbyNick = choice.lobbyNick;
      state_.LocalName = state_.LobbyNick;
      state_.OpponentName.clear();
      state_.Link.Requested();
      start.online = true;
      break;
    case NewGameChoice::ByIp:
      settings_.WriteConfig(QStringLiteral("T_J"), QStringLiteral("4"));
      state_.IpNick = choice.ipNick;
      state_.LocalName = state_.IpNick;
      state_.OpponentName.clear();
      state_.Link.RequestedByIp(choice.createGame, choice.ipPort);
      start.online = true;
      break;
  }
  WriteSettings(choice);
  // The port typed for play by IP is offered again next time (a key other copies ignore).
  if (choice.type == NewGameChoice::ByIp && choice.ipPort != 0)
    settings_.WriteConfig(QStringLiteral("PortaIP"), QString::number(choice.ipPort));
  return start;
}

void GameSetup::WriteSettings(const NewGameChoice& choice) {
  // A stored level the game does not offer is played as the nearest one, and replaced only
  // when the player picks another.
  int stored = 0;
  const bool offered = TrySettingToInt(settings_.ReadConfig(QStringLiteral("Nivel"), QStringLiteral("1")), stored) &&
                       stored == BoundedLevel(stored);
  if (offered || state_.Level != BoundedLevel(stored))
    settings_.WriteConfig(QStringLiteral("Nivel"), QString::number(state_.Level));
  settings_.WriteConfig(QStringLiteral("JogarComAsBrancas"), Flag(state_.PlayWhite));
  settings_.WriteConfig(QStringLiteral("BrancasEmbaixo"), Flag(state_.WhiteAtBottom));
  settings_.WriteConfig(QStringLiteral("NickIP"), state_.IpNick);
  settings_.WriteConfig(QStringLiteral("NickNet"), state_.LobbyNick);
  settings_.WriteConfig(QStringLiteral("Jog1"), state_.Player1Name);
  settings_.WriteConfig(QStringLiteral("Jog2"), state_.Player2Name);
  settings_.WriteConfig(QStringLiteral("Edit3"), choice.playerName);
}

bool GameSetup::OnlineWhiteOnTop(const LinkState& link) {
  if (link.RelayMode() || link.PeerNegotiatesColour()) return link.LocalColour() == 2;
  return link.IsClient();
}

}  // namespace tabulim
