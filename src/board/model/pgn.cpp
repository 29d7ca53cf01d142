/*
 * Reads PGN text into games and writes games back as PGN, with a ChessModel working out the moves
 * in both directions. Reader passes over the text once and replays each move on a scratch model,
 * because a move in SAN has a meaning only in the position before it. Games store moves as
 * squares, so GameSan replays them again to spell them for WritePgn. GameFromModel turns a model's
 * history into a game, and LoadGame plays a game back into a model. Faults inside Reader travel as
 * ReadFault exceptions, which ReadPgn turns into an error value.
 */
#include "board/model/pgn.h"

#include "board/model/fen.h"
#include "board/model/san.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tabulim {

namespace {

// WritePgn writes these seven first and in this order, filling in a placeholder where the game has
// no value.
constexpr std::array<std::string_view, 7> kRoster = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
constexpr std::size_t kLineWidth = 80;

bool IsRoster(std::string_view name) { return std::find(kRoster.begin(), kRoster.end(), name) != kRoster.end(); }

bool IsResult(std::string_view token) { return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*"; }

// A backslash goes before each quote or backslash, so a"b is written as "a\"b"; Reader::Tag undoes
// it.
std::string Quoted(std::string_view value) {
  std::string q = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  return q + '"';
}

// Sets `model` to the game's start; false when its FEN is not a chess position.
bool SetUpStart(ChessModel& model, const PgnGame& game) {
  if (game.startFen.empty()) {
    model.ResetGame();
    return true;
  }
  const auto p = ParseFen(game.startFen);
  if (!p) return false;
  LoadFen(model, *p);
  return true;
}

int StartMoveNumber(const PgnGame& game) {
  if (game.startFen.empty()) return 1;
  const auto p = ParseFen(game.startFen);
  return p ? p->fullMoveNumber : 1;
}

// The entry supplies no move number here, so fullMoveNumber keeps the default of FenPosition.
FenPosition EntryPosition(const MoveInfo& entry, bool whiteToMove) {
  FenPosition p;
  p.placement = entry.Position;
  p.whiteToMove = whiteToMove;
  p.castling = entry.Castling;
  p.enPassant = entry.EnPassant;
  return p;
}

struct ReadFault {
  PgnError error;
};

// One pass over the text, game by game.
class Reader {
 public:
  // The text is viewed, not copied, so it must outlive the Reader. A UTF-8 byte order mark would
  // otherwise be read as part of the first token.
  explicit Reader(std::string_view text) : t_(text) {
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") t_.remove_prefix(3);
  }

  std::vector<PgnGame> Run() {
    // Each branch has to move i_ forward or the loop would never end; Token fails when it can't.
    while (SkipBlank()) {
      const char c = t_[i_];
      if (c == '%' && atLineStart_) SkipLine();
      else if (c == ';') SkipLine();
      else if (c == '{') SkipComment();
      else if (c == '(') Open();
      else if (c == ')') Close();
      else if (c == '[') Tag();
      else if (c == '$') Nag();
      else Token();
    }
    if (depth_ > 0) Fail(variationLine_, "variante aberta com '(' e nunca fechada");
    if (started_) Finish("*");
    if (games_.empty()) Fail(line_, "nenhuma partida encontrada");
    return std::move(games_);
  }

 private:
  [[noreturn]] void Fail(int line, std::string what) { throw ReadFault{{line, std::move(what)}}; }

  // Skips blanks and line ends; false at the end of the text.
  bool SkipBlank() {
    while (i_ < t_.size()) {
      const char c = t_[i_];
      // A line end counts once in any style: in "\r\n" the '\r' passes as a blank and the '\n'
      // counts, while a lone '\r' counts by itself.
      if (c == '\n' || (c == '\r' && (i_ + 1 >= t_.size() || t_[i_ + 1] != '\n'))) {
        ++line_;
        atLineStart_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        // A blank does not end the start of a line for an escape mark.
      } else {
        return true;
      }
      ++i_;
    }
    return false;
  }

  // Stops in front of the line end and leaves it to SkipBlank, which counts the line.
  void SkipLine() {
    while (i_ < t_.size() && t_[i_] != '\n' && t_[i_] != '\r') ++i_;
  }

  // Comments don't nest: the first '}' closes. The opening line is kept because an unclosed
  // comment is noticed only at the end of the text.
  void SkipComment() {
    const int opened = line_;
    atLineStart_ = false;
    for (++i_; i_ < t_.size(); ++i_) {
      if (t_[i_] == '}') {
        ++i_;
        return;
      }
      if (t_[i_] == '\n' || (t_[i_] == '\r' && (i_ + 1 >= t_.size() || t_[i_ + 1] != '\n'))) ++line_;
    }
    Fail(opened, "comentário aberto com '{' e nunca fechado");
  }

  void Open() {
    atLineStart_ = false;
    // Only the outermost '(' records its line, which is the one named if the variation is never
    // closed. Deeper ones just raise depth_.
    if (depth_ == 0) {
      if (game_.moves.empty()) Fail(line_, "variante antes de qualquer lance");
      variationLine_ = line_;
    }
    ++depth_;
    ++i_;
  }

  void Close() {
    atLineStart_ = false;
    if (depth_ == 0) Fail(line_, "')' sem o '(' que abre a variante");
    --depth_;
    ++i_;
  }

  void Nag() {
    atLineStart_ = false;
    const std::size_t start = ++i_;
    while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
    if (i_ == start) Fail(line_, "'$' sem o número da anotação");
  }

  void Tag() {
    atLineStart_ = false;
    if (depth_ > 0) Fail(line_, "marcação dentro de uma variante");
    // A game whose result is missing ends where the next one's tags begin.
    if (inMoves_) Finish("*");
    const int line = line_;
    ++i_;
    auto blanks = [&] {
      while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
    };
    blanks();
    const std::size_t start = i_;
    while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '_')) ++i_;
    std::string name(t_.substr(start, i_ - start));
    blanks();
    if (name.empty() || i_ >= t_.size() || t_[i_] != '"') Fail(line, "marcação malformada (esperado [Nome \"valor\"])");
    std::string value;
    for (++i_;; ++i_) {
      if (i_ >= t_.size() || t_[i_] == '\n' || t_[i_] == '\r') Fail(line, "valor da marcação sem as aspas finais");
      if (t_[i_] == '"') break;
      if (t_[i_] == '\\' && i_ + 1 < t_.size() && (t_[i_ + 1] == '"' || t_[i_ + 1] == '\\')) ++i_;
      value += t_[i_];
    }
    ++i_;
    blanks();
    if (i_ >= t_.size() || t_[i_] != ']') Fail(line, "marcação sem o ']' final");
    ++i_;
    started_ = true;
    // The FEN goes to startFen instead of the tag list, and its line is kept because the position
    // is checked later, in Move or Finish. SetUp is dropped, since WritePgn derives it from
    // startFen.
    if (name == "FEN") {
      game_.startFen = value;
      fenLine_ = line;
    } else if (name != "SetUp") {
      game_.SetTag(name, std::move(value));
    }
  }

  void Token() {
    atLineStart_ = false;
    const std::size_t start = i_;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' ||
          c == ']' || c == ';' || c == '$' || c == '\f' || c == '\v')
        break;
      ++i_;
    }
    // Run handles the other marks that end a token, so a stray ']' or '}' is what gets here.
    if (i_ == start) Fail(line_, std::string("caractere inesperado '") + t_[i_] + "'");
    std::string_view token = t_.substr(start, i_ - start);
    if (depth_ > 0) return;  // moves of a variation are skipped unread
    // Results are tested before move numbers, because "1-0" also starts with a digit.
    if (IsResult(token)) {
      Finish(std::string(token));
      return;
    }
    // A move number, alone or glued to its move ("12.", "12...", "12.Nf3").
    std::size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    if (digits == token.size()) return;
    // "12.Nf3" has two digits, then the dot, and leaves "Nf3". "0-0" has no dot after its digit,
    // so it stays whole and goes on to Move.
    if (digits > 0 && token[digits] == '.') {
      token.remove_prefix(digits);
      while (!token.empty() && token.front() == '.') token.remove_prefix(1);
      if (token.empty()) return;
    }
    if (token.find_first_not_of("!?") == std::string_view::npos || token == "e.p." || token == "ep") return;
    if (token == "--" || token == "Z0" || token == "null") Fail(line_, "lance nulo não é aceito");
    Move(token);
  }

  void Move(std::string_view token) {
    started_ = true;
    // The start position is set up at the first move, when the tags of the game, FEN included,
    // have been read. The freeze is switched off so that moves after a repetition can still be
    // read.
    if (!inMoves_) {
      inMoves_ = true;
      if (!SetUpStart(scratch_, game_)) Fail(fenLine_, "posição FEN inválida na marcação FEN");
      scratch_.SetRepetitionFreeze(false);
    }
    std::string why;
    // ParseSan needs the position before the move, so the replay comes after it.
    const auto move = ParseSan(scratch_, token, &why);
    if (!move) Fail(line_, why + ": \"" + std::string(token) + "\"");
    scratch_.ReplayMove(*move);
    game_.moves.push_back(*move);
  }

  void Finish(std::string result) {
    // Move checks the FEN of a game that has moves; a game with tags alone gets that check here.
    if (!inMoves_ && !game_.startFen.empty() && !ParseFen(game_.startFen))
      Fail(fenLine_, "posição FEN inválida na marcação FEN");
    game_.result = std::move(result);
    games_.push_back(std::move(game_));
    game_ = PgnGame{};
    started_ = false;
    inMoves_ = false;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
  int depth_ = 0;
  int variationLine_ = 0;
  int fenLine_ = 0;
  bool started_ = false;  // the current game has a tag or a move
  bool inMoves_ = false;  // the current game has a move
  PgnGame game_;
  // Shared by all games of the text and set up afresh at the first move of each.
  ChessModel scratch_;
  std::vector<PgnGame> games_;
};

}  // namespace

std::string PgnGame::Tag(std::string_view name) const {
  for (const auto& [n, v] : tags)
    if (n == name) return v;
  return {};
}

// A repeated name keeps its place in the list and takes the newer value.
void PgnGame::SetTag(std::string_view name, std::string value) {
  for (auto& [n, v] : tags)
    if (n == name) {
      v = std::move(value);
      return;
    }
  tags.emplace_back(std::string(name), std::move(value));
}

// Spells the moves by replaying them: the body is formed before the move, the check mark after it.
// An illegal move ends the list early and an unreadable start leaves it empty, so it can be
// shorter than game.moves.
std::vector<std::string> GameSan(const PgnGame& game) {
  std::vector<std::string> sans;
  ChessModel scratch;
  if (!SetUpStart(scratch, game)) return sans;
  scratch.SetRepetitionFreeze(false);
  sans.reserve(game.moves.size());
  for (const LegalMove& m : game.moves) {
    std::string san = SanBody(scratch, m);
    if (!scratch.ReplayMove(m)) break;
    sans.push_back(san + CheckMark(scratch));
  }
  return sans;
}

void PgnLineWriter::Put(const std::string& token) {
  // The 1 is the space between tokens: with 76 characters on the line a token of 3 still fits
  // (80), one of 4 starts a new line. A token longer than the width gets a line to itself and
  // isn't cut.
  if (!line_.empty() && line_.size() + 1 + token.size() > kLineWidth) {
    out_ += line_ + '\n';
    line_.clear();
  }
  if (!line_.empty()) line_ += ' ';
  line_ += token;
}

std::string WritePgn(const PgnGame& game) {
  std::string out;
  for (std::string_view name : kRoster) {
    // The result comes from game.result; a tag of that name in the list is passed over here and in
    // the loop below.
    std::string value = name == "Result" ? game.result : game.Tag(name);
    if (value.empty()) value = name == "Date" ? "????.??.??" : "?";
    out += "[" + std::string(name) + " " + Quoted(value) + "]\n";
  }
  if (!game.startFen.empty() && game.startFen != kStartFen) {
    out += "[SetUp \"1\"]\n";
    out += "[FEN " + Quoted(game.startFen) + "]\n";
  }
  for (const auto& [name, value] : game.tags)
    if (!IsRoster(name) && name != "SetUp" && name != "FEN") out += "[" + name + " " + Quoted(value) + "]\n";
  out += '\n';

  PgnLineWriter writer(out);
  const auto put = [&](const std::string& token) { writer.Put(token); };
  int number = StartMoveNumber(game);
  bool white = true;
  if (!game.startFen.empty())
    if (const auto p = ParseFen(game.startFen)) white = p->whiteToMove;
  const auto sans = GameSan(game);
  for (std::size_t k = 0; k < sans.size(); ++k) {
    // A number goes before white's moves, and before black's only at the start. A game that begins
    // with black's move 5 opens with "5...", and white's next move gets "6.".
    if (white) put(std::to_string(number) + ".");
    else if (k == 0) put(std::to_string(number) + "...");
    put(sans[k]);
    if (!white) ++number;
    white = !white;
  }
  put(game.result);
  writer.Finish();
  return out;
}

std::string PgnErrorText(const PgnError& error) {
  return "Linha " + std::to_string(error.line) + ": " + error.what + ".";
}

// A fault leaves reading.games empty, even if earlier games in the text were read without trouble.
PgnReading ReadPgn(std::string_view text) {
  PgnReading reading;
  try {
    reading.games = Reader(text).Run();
  } catch (const ReadFault& fault) {
    reading.error = fault.error;
  }
  return reading;
}

PgnReading ReadPgnOrFen(std::string_view text) {
  std::string_view trimmed = text;
  if (trimmed.substr(0, 3) == "\xEF\xBB\xBF") trimmed.remove_prefix(3);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
  const bool oneLine = trimmed.find_first_of("\r\n") == std::string_view::npos;
  const bool fenLike =
      oneLine && trimmed.find('/') != std::string_view::npos && trimmed.find('[') == std::string_view::npos;
  if (fenLike) {
    PgnReading reading;
    if (ParseFen(trimmed)) {
      PgnGame game;
      game.startFen = std::string(trimmed);
      reading.games.push_back(std::move(game));
    } else {
      reading.error = PgnError{1, "posição FEN inválida"};
    }
    return reading;
  }
  // The untrimmed text is passed on, so that line numbers in errors match what the caller
  // supplied.
  return ReadPgn(text);
}

PgnGame GameFromModel(const ChessModel& model, std::string_view startFen) {
  PgnGame game;
  // First and last entry being the same means that no move was played.
  const bool anyMove = !(model.LastMove() == model.FirstMove() && model.LastWhite() == model.FirstWhite());
  if (!startFen.empty()) {
    game.startFen = std::string(startFen);
  } else {
    ChessModel scratch;
    if (anyMove) {
      LoadFen(scratch, EntryPosition(model.HistoryEntry(model.FirstMove(), model.FirstWhite()), model.FirstWhite()));
    } else {
      CopyPosition(model, scratch);
    }
    std::string fen = ToFen(scratch);
    // Rights whose king or rook has left home (a snapshot opened with all four) are dropped.
    if (const auto normal = ParseFen(fen)) {
      LoadFen(scratch, *normal);
      fen = ToFen(scratch);
    }
    // An empty startFen stands for the usual start, which spares WritePgn the FEN tag.
    if (fen != kStartFen) game.startFen = fen;
  }
  if (!anyMove) return game;

  int n = model.FirstMove();
  bool white = model.FirstWhite();
  // Steps through the entries as 1 white, 1 black, 2 white and so on. The last entry is a position
  // with no move played from it, so the loop stops before it.
  while (!(n == model.LastMove() && white == model.LastWhite())) {
    const MoveInfo& e = model.HistoryEntry(n, white);
    const int nextN = white ? n : n + 1;
    const MoveInfo& next = model.HistoryEntry(nextN, !white);
    LegalMove m{e.OldSq, e.NewSq, '\0'};
    const char piece = e.Position.size() == 64 ? e.Position[static_cast<std::size_t>(Ord(e.OldSq) - 1)] : ' ';
    // The history keeps no promotion piece, so it's read from the target square in the next
    // entry's position: a 'N' there gives 'n'. Position starts with ordinal 1, hence the - 1.
    if ((piece == 'P' && RankOf(e.NewSq) == 8) || (piece == 'p' && RankOf(e.NewSq) == 1))
      m.promotion = next.Position.size() == 64 ? static_cast<char>(std::tolower(static_cast<unsigned char>(
                                                     next.Position[static_cast<std::size_t>(Ord(e.NewSq) - 1)])))
                                               : 'q';
    game.moves.push_back(m);
    n = nextN;
    white = !white;
  }

  // A game that ended on the board carries its result.
  const MoveInfo& last = model.HistoryEntry(model.LastMove(), model.LastWhite());
  // Only mate and stalemate are recognised here; other endings leave the result as it was. With
  // the freeze off, a lack of moves comes from the rules alone: white to move and in check gives
  // "0-1".
  if (last.Position.size() == 64) {
    ChessModel end;
    LoadFen(end, EntryPosition(last, model.LastWhite()));
    end.SetRepetitionFreeze(false);
    if (!end.HasLegalMove()) game.result = !InCheck(end) ? "1/2-1/2" : (model.LastWhite() ? "0-1" : "1-0");
  }
  return game;
}

// An unreadable start returns false before the model is touched. An illegal move resets the model,
// so a caller is never left with half a game.
bool LoadGame(ChessModel& model, const PgnGame& game) {
  if (!SetUpStart(model, game)) return false;
  for (const LegalMove& m : game.moves) {
    if (!model.ReplayMove(m)) {
      model.ResetGame();
      return false;
    }
  }
  // Rewriting the placement it holds repaints a board that the quiet moves left as it was.
  model.SetPosition(model.Position());
  return true;
}

}  // namespace tabulim
