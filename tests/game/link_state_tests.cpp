// The connection's state: every step from every state it can be in, and every field
// after it.

#include "game/link_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

namespace tabulim {
namespace {

// A copy by value of what the readers of LinkState return. The defaulted comparison covers every
// member, so a step that touches a field it should leave alone fails like one that misses its own.
// The defaults are also the expected result of Reset.
struct Fields {
  bool requested = false;
  bool online = false;
  QString role;
  int port = 0;
  // Separate from `active`: Searching, Dropped and Ended set this one to 0 and leave the active
  // socket as it was.
  int connected = 0;
  int active = 0;
  bool relay = false;
  bool relayCalling = false;
  // Only the length of the relay list is compared, not its addresses.
  qsizetype spares = 0;
  bool closed = false;
  bool leaving = false;
  int colour = 0;
  bool negotiates = false;
  bool operator==(const Fields&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Fields; a failed comparison then names each value.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "{requested " << f.requested << ", online " << f.online << ", role '" << f.role.toStdString() << "', port "
      << f.port << ", connected " << f.connected << ", active " << f.active << ", relay " << f.relay
      << ", relay calling " << f.relayCalling << ", spares " << f.spares << ", closed " << f.closed << ", leaving "
      << f.leaving << ", colour " << f.colour << ", negotiates " << f.negotiates << "}";
}

// The values are matched to Fields by position. Two neighbours of the same type, swapped here or
// in the struct, would still compile, so both orders must change together.
Fields Read(const LinkState& l) {
  return {l.OnlineRequested(),     l.Online(),           l.Role(),        l.IpPort(),
          l.ConnectedSocket(),     l.ActiveSocket(),     l.RelayMode(),   l.RelayConnecting(),
          l.RelaySpares().size(),  l.ConnectionClosed(), l.LeavingGame(), l.LocalColour(),
          l.PeerNegotiatesColour()};
}

// Two entries, where the RelayCalled step passes one: from "calling the relay" the count must go
// from 2 to 1, which shows that a new list replaces the old one.
const QList<LinkState::Relay> kTwoSpares{{"192.0.2.1", "4000"}, {"192.0.2.2", "4001"}};

// The states a connection goes through, each reached by the steps that lead there, with
// what the readers derived from the fields say in it.
struct State {
  // Also the key looked up in Step::refusedIn, so renaming a state means renaming it in those
  // sets; otherwise the step is expected to be taken there.
  const char* name;
  std::function<void(LinkState&)> reach;
  int gameSocket;
  bool inHandshake;
};

// The direct way into a series, shared by three states. It ends with role "Servidor", connected
// and active 1, and colour 2.
void OnLine(LinkState& l) {
  l.Requested();
  l.Accepted(1);
  l.HeardNick(true);
  l.ColourDrawn(2);
  l.Started();
}

const State kStates[] = {
    {"idle", [](LinkState&) {}, 1, false},
    {"asked in the lobby", [](LinkState& l) { l.Requested(); }, 1, true},
    {"asked to join by IP", [](LinkState& l) { l.RequestedByIp(false, 2002); }, 1, true},
    {"calling the relay",
     [](LinkState& l) {
       l.Requested();
       l.RelayCalled(kTwoSpares);
     },
     1, true},
    {"accepted on the second socket",
     [](LinkState& l) {
       l.Requested();
       l.Accepted(2);
     },
     2, true},
    {"called on the first socket",
     [](LinkState& l) {
       l.Requested();
       l.Called(1);
     },
     1, true},
    {"at the relay",
     [](LinkState& l) {
       // GameSocket must say 2 here although Relayed leaves the active socket at 1: the two
       // readers are not interchangeable.
       l.Requested();
       l.RelayCalled(kTwoSpares);
       l.Relayed();
     },
     2, true},
    {"on-line", OnLine, 1, false},
    {"on-line through the relay",
     [](LinkState& l) {
       // The connected socket stays 0 all along this path; the config message is what moves the
       // active one to 2.
       l.Requested();
       l.RelayCalled(kTwoSpares);
       l.Relayed();
       l.HeardConfig(false, true);
       l.Started();
     },
     2, false},
    {"leaving",
     [](LinkState& l) {
       OnLine(l);
       l.Leaving();
     },
     1, false},
    {"ended while leaving",
     [](LinkState& l) {
       // Ended does not clear the leaving flag, so this state still has it set; of the steps
       // below, only Left and Reset take it away.
       OnLine(l);
       l.Leaving();
       l.Ended();
     },
     1, false},
    {"closed while asked",
     [](LinkState& l) {
       // Closed marks the closure and nothing else. The request still stands, which is why the
       // handshake is expected to be running.
       l.Requested();
       l.Closed();
     },
     1, true},
};

// A row names only what changes: `after` edits a copy of the fields read before the step, and
// whatever it leaves alone is checked as unchanged.
struct Step {
  const char* name;
  // Returns whether the step was taken; a step that is not leaves every field as it was.
  std::function<bool(LinkState&)> take;
  // The fields after the step, from those before it.
  std::function<void(Fields&)> after;
  // The states the step is refused in.
  std::set<std::string> refusedIn = {};
};

// The step returns nothing: it is always taken.
std::function<bool(LinkState&)> Always(void (LinkState::*step)()) {
  return [step](LinkState& l) {
    (l.*step)();
    return true;
  };
}

// Each row runs from each state above, 25 steps by 12 states. A new state must be weighed against
// every refusedIn set, and a new step against every state.
const Step kSteps[] = {
    {"Requested", Always(&LinkState::Requested), [](Fields& f) { f.requested = true; }},
    {"RequestedByIp to create",
     [](LinkState& l) {
       l.RequestedByIp(true, 2002);
       return true;
     },
     [](Fields& f) {
       f.requested = true;
       f.role = "Servidor";
       f.port = 2002;
     }},
    {"RequestedByIp to join on the game's port",
     [](LinkState& l) {
       l.RequestedByIp(false, 0);
       return true;
     },
     [](Fields& f) {
       f.requested = true;
       f.role = "Cliente";
       // The 0 is kept as given, not turned into a port number: from "asked to join by IP" the
       // field goes from 2002 to 0.
       f.port = 0;
     }},
    {"Withdrawn", Always(&LinkState::Withdrawn), [](Fields& f) { f.requested = false; }},
    {"DirectFirst", Always(&LinkState::DirectFirst),
     [](Fields& f) {
       f.relay = false;
       f.relayCalling = false;
       f.spares = 0;
     }},
    {"Searching", Always(&LinkState::Searching),
     [](Fields& f) {
       f.connected = 0;
       f.online = false;
       f.closed = false;
     }},
    {"Accepted on the first socket",
     [](LinkState& l) { return l.Accepted(1); },
     [](Fields& f) {
       f.connected = 1;
       f.active = 1;
       f.role = "Servidor";
     },
     // The second socket won, nothing was asked for, or a series runs.
     {"idle", "accepted on the second socket", "on-line", "on-line through the relay", "leaving",
      "ended while leaving"}},
    {"Accepted on the second socket",
     [](LinkState& l) { return l.Accepted(2); },
     [](Fields& f) {
       // The mirror of the row above: here a connected first socket refuses the step, beside a
       // missing request or a running series.
       f.connected = 2;
       f.active = 2;
       f.role = "Servidor";
     },
     {"idle", "called on the first socket", "on-line", "on-line through the relay", "leaving", "ended while leaving"}},
    {"Called on the first socket",
     [](LinkState& l) { return l.Called(1); },
     [](Fields& f) {
       // Called needs no request and may come during a series; what refuses it is the other socket
       // being connected already.
       f.connected = 1;
       f.active = 1;
       f.role = "Cliente";
     },
     {"accepted on the second socket"}},
    {"Called on the second socket",
     [](LinkState& l) { return l.Called(2); },
     [](Fields& f) {
       // "on-line" and "leaving" refuse this because OnLine connected the first socket. Through
       // the relay no socket is marked connected, and Ended has set it back to 0, so those states
       // take the step.
       f.connected = 2;
       f.active = 2;
       f.role = "Cliente";
     },
     {"called on the first socket", "on-line", "leaving"}},
    {"RelayCalled",
     [](LinkState& l) {
       l.RelayCalled({{"192.0.2.3", "4002"}});
       return true;
     },
     [](Fields& f) {
       f.relayCalling = true;
       f.spares = 1;
     }},
    {"RelayGivenUp", Always(&LinkState::RelayGivenUp), [](Fields& f) { f.relayCalling = false; }},
    {"Relayed", Always(&LinkState::Relayed),
     [](Fields& f) {
       // The calling flag is not cleared here, so after RelayCalled both relay flags are true
       // together.
       f.relay = true;
       f.role = "Servidor";
       f.active = 1;
     }},
    {"SparesKnown",
     [](LinkState& l) {
       l.SparesKnown({});
       return true;
     },
     [](Fields& f) { f.spares = 0; }},
    {"Dropped", Always(&LinkState::Dropped),
     [](Fields& f) {
       // The request survives a drop, whereas Ended withdraws it too.
       f.connected = 0;
       f.online = false;
     }},
    {"HeardNick with the marker",
     [](LinkState& l) {
       l.HeardNick(true);
       return true;
     },
     [](Fields& f) {
       f.negotiates = true;
       // Away from the relay the role came from Accepted or Called and must not move. At the relay
       // the message heard decides it: a nick makes this side the client, a config the server.
       if (!f.relay) return;
       f.role = "Cliente";
       f.active = 2;
     }},
    {"ColourDrawn",
     [](LinkState& l) {
       l.ColourDrawn(1);
       return true;
     },
     [](Fields& f) { f.colour = 1; }},
    {"HeardConfig from white, without the marker",
     [](LinkState& l) {
       l.HeardConfig(false, true);
       return true;
     },
     [](Fields& f) {
       // The first argument is the marker and the second says whether the sender plays white. This
       // side takes the other colour: 2 against white, 1 against black.
       f.negotiates = false;
       f.colour = 2;
       if (!f.relay) return;
       f.role = "Servidor";
       f.active = 2;
     }},
    {"HeardConfig from black",
     [](LinkState& l) {
       l.HeardConfig(true, false);
       return true;
     },
     [](Fields& f) {
       f.negotiates = true;
       f.colour = 1;
       if (!f.relay) return;
       f.role = "Servidor";
       f.active = 2;
     }},
    {"Started", Always(&LinkState::Started),
     [](Fields& f) {
       // Started sets the request as well, so even from "idle" the link never reads as on-line
       // without one.
       f.requested = true;
       f.online = true;
     }},
    {"Closed", Always(&LinkState::Closed), [](Fields& f) { f.closed = true; }},
    {"Leaving", Always(&LinkState::Leaving), [](Fields& f) { f.leaving = true; }},
    {"Left", Always(&LinkState::Left), [](Fields& f) { f.leaving = false; }},
    {"Ended", Always(&LinkState::Ended),
     [](Fields& f) {
       f.online = false;
       f.requested = false;
       f.connected = 0;
     }},
    {"Reset", Always(&LinkState::Reset), [](Fields& f) { f = Fields{}; }},
};

TEST(LinkState, EveryStepFromEveryStateLeavesTheFieldsItShould) {
  for (const State& state : kStates) {
    for (const Step& step : kSteps) {
      SCOPED_TRACE(std::string(step.name) + " from " + state.name);
      LinkState link;
      state.reach(link);
      // Read after `reach`, so the expectation builds on the state as it really is and a row is
      // judged on its own step alone.
      const Fields before = Read(link);
      const bool refused = step.refusedIn.contains(state.name);
      // A refusal has to show twice: the step returns false here, and the comparison below finds
      // the fields unchanged.
      EXPECT_EQ(step.take(link), !refused);
      Fields expected = before;
      if (!refused) step.after(expected);
      EXPECT_EQ(Read(link), expected);
    }
  }
}

TEST(LinkState, EachStateSaysWhichSocketCarriesTheGameAndWhetherTheHandshakeRuns) {
  for (const State& state : kStates) {
    SCOPED_TRACE(state.name);
    LinkState link;
    state.reach(link);
    EXPECT_EQ(link.GameSocket(), state.gameSocket);
    EXPECT_EQ(link.InHandshake(), state.inHandshake);
    EXPECT_EQ(link.IsServer(), link.Role() == kServerRole);
    EXPECT_EQ(link.IsClient(), link.Role() == kClientRole);
  }
}

// The two ends of a handshake take opposite colours, and at the relay opposite roles,
// whichever colour the drawing side drew.
TEST(LinkState, TheTwoSidesOfAHandshakeTakeOppositeColoursAndRoles) {
  for (const bool relayed : {false, true}) {
    for (const int drawn : {1, 2}) {
      SCOPED_TRACE(std::to_string(drawn) + (relayed ? " at the relay" : " directly"));
      LinkState drawer;
      LinkState other;
      drawer.Requested();
      other.Requested();
      if (relayed) {
        for (LinkState* side : {&drawer, &other}) {
          // Relayed makes both sides the server at first; only the nick and config messages below
          // set them apart.
          side->RelayCalled({});
          side->Relayed();
        }
      } else {
        ASSERT_TRUE(drawer.Accepted(1));
        ASSERT_TRUE(other.Called(1));
      }
      drawer.HeardNick(true);
      drawer.ColourDrawn(drawn);
      // The config carries the drawer's colour across. Drawn 1, it says white and the other side
      // takes 2; drawn 2, it says black and the other takes 1. The sum is 3 either way.
      other.HeardConfig(true, drawer.LocalColour() == 1);
      EXPECT_EQ(drawer.LocalColour() + other.LocalColour(), 3);
      EXPECT_NE(drawer.Role(), other.Role());
      EXPECT_EQ(drawer.GameSocket(), other.GameSocket());
    }
  }
}

}  // namespace
}  // namespace tabulim
