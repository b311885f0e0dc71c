// The GPS setup dialog and the manual port dialog on the built skins: searches over stand-in
// receivers on pseudo-terminals (found and taken, refused, stopped), the manual choice, the
// saved port, a receiver unplugged while shown, the port order and the preselection, and a
// screenshot of each dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/form_gps_manual.h"
#include "app/dialogs/form_gps_scanner.h"
#include "app/dialogs/form_message.h"
#include "app/tests/fake_driver.h"
#include "app/tests/screen_fixture.h"
#include "gps/driver_comm_port.h"
#include "gps/port_names.h"
#include "model/document.h"
#include "tests/support/log.h"
#include "tests/support/receiver.h"

namespace {

using gps::PortEntry;
using gps::controls::FormGPSManual;
using gps::controls::FormGPSScanner;
using screen_test::ScreenTest;
using test_support::Receiver;
using test_support::sentence;
namespace headless = platform::window::headless;
namespace pw = platform::window;

// What the dialog passes on to its caller.
class Outer : public gps::Driver::Listener {
 public:
  void on_point(gps::Driver*, const gps::Point&, const DateTime&) override { ++points; }
  // The state is read during the event, because the driver may be gone by the time a test looks.
  // The stored pointers serve for comparison only and must not be followed later.
  void on_gps_change(gps::Driver* driver) override {
    drivers.push_back(driver);
    states.push_back(driver ? driver->state() : -1);
  }
  bool heard(int state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
  int points = 0;
  std::vector<gps::Driver*> drivers;
  std::vector<int> states;  // -1: no driver
};

// Two clocks matter here. Timers run on the virtual clock, which moves only when told to, while
// receivers and reading threads work in real time. The helpers below bring the two together.
class GpsDialogs : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Both folders are new and empty, so serial ports of the machine that runs the tests play no
    // part. They have to exist before init_port_names() is given them, and dir_ comes from the
    // base SetUp().
    std::filesystem::create_directories(dir_ / "dev");
    std::filesystem::create_directories(dir_ / "sys");
    gps::init_port_names((dir_ / "dev").string(), (dir_ / "sys").string());
  }
  void TearDown() override {
    // A step left over here would be played in the loop of a later test, on objects that no longer
    // exist.
    EXPECT_EQ(headless::pending_steps(), 0u) << "the script did not run out";
    gps::close_port_names();
    ScreenTest::TearDown();
  }

  // Dispatches what is queued now, without waiting.
  static void pump() {
    pw::MSG m;
    // PM_REMOVE takes each message out as it is read, and peek returns at once when there are
    // none, so this never blocks.
    while (pw::peek_message(&m, nullptr, 0, 0, pw::PM_REMOVE) && m.message != pw::WM_QUIT)
      pw::dispatch_message(&m);
  }
  // Pumps in real time, so reading threads deliver, until done() holds; false after limit_ms.
  static bool pump_until(const std::function<bool()>& done, int limit_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      pump();
      // Asked after pumping and before looking at the time, so a condition met by the very last
      // message still counts.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      // The short sleep gives the reading threads time to run and to post what they have read.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Moves the virtual clock to the next timer and runs it.
  static bool step() {
    // False means that no timer is left, so stepping further would change nothing.
    if (!pw::advance_clock_to_next_timer()) return false;
    pump();
    return true;
  }

  // Runs the dialog's search timer by timer until done() holds, giving each probe real time to
  // read at each of its rates before the clock moves on (a question in between is answered by
  // the script).
  static bool search_until(FormGPSScanner& dialog, const std::function<bool()>& done) {
    // At most 80 timers, so a search that never reaches its goal fails the test and does not hang
    // it.
    for (int i = 0; i < 80; ++i) {
      if (done()) return true;
      if (const gps::DriverCommPortFinder* search = dialog.search()) {
        if (const gps::DriverCommPort* probe = search->probe()) {
          const size_t index = static_cast<size_t>(search->port_index());
          pump_until([&] {
            // Waits until the probe is listening (its rate timer runs) or there is nothing left to
            // wait for: a rate was found, the probe changed, or the search ended. The search is
            // compared before it is used, because by then it may have been deleted; the order of
            // these tests must stay.
            return done() || dialog.search() != search || search->probe() != probe ||
                   search->ports()[index].rate != 0 || probe->rate_timer_running();
          });
          if (done()) return true;
          // The rate timer is virtual and could be run out at once, before a byte has come in.
          // This leaves a real receiver up to 1.5 s to be recognised. Running out of that time is
          // normal for a silent port, so the result is ignored.
          pump_until(done, 1500);  // the receivers here answer at the first rate tried
          if (done()) return true;
        }
      }
      // With no timer left the search cannot move on, so the answer is whatever holds now.
      if (!step()) return done();
    }
    return done();
  }

  // WM_NULL does nothing when it is handled; its only use is to bring a waiting loop round to look
  // at its form again.
  static void wake(const skinner::Form& form) { pw::post_message(window_of(form), pw::WM_NULL, 0, 0); }
  // Clicks the form's named button; a message follows, so the form's loop sees its end before
  // the script plays on.
  static void click(skinner::Form& form, const std::wstring& button) {
    // The cast gives null both for an unknown name and for a control that is not a button.
    auto* control = dynamic_cast<skinner::ControlButton*>(form.find_control(button));
    ASSERT_NE(control, nullptr) << test_support::narrow(button);
    // Runs the handler directly. If the button opens another dialog, this returns only after that
    // dialog has ended.
    control->click();
    wake(form);
  }

  // Actions on the dialogs the one under test opens, in order, each once the form in front is of
  // its kind. Any loop that waits plays the script (the short waits inside a driver's deletion
  // too), so a step may come up before its dialog does; it is then played again later.
  class Nested {
   public:
    template <class T>
    Nested& then(std::function<void(T&)> action) {
      steps_->push_back([action](skinner::Form* front) {
        T* form = dynamic_cast<T*>(front);
        // A form that has been asked to end may still be in front. Without this test, a second
        // step for the same kind of dialog would act on the first one again, as when two found
        // receivers are offered one after the other.
        if (!form || form->end_requested()) return false;
        action(*form);
        return true;
      });
      return *this;
    }
    // Needs at least one then() before it. The steps are shared with the queued call, so the
    // Nested object itself may be a temporary that is gone after this statement.
    void start() const { queue(steps_, 0); }

   private:
    using Steps = std::deque<std::function<bool(skinner::Form*)>>;
    static void queue(std::shared_ptr<Steps> steps, int plays) {
      headless::call([steps, plays] {
        // A step is dropped only after it has done its work; one that came up too early stays at
        // the front for the next play.
        if (steps->front()(skinner::Form::current_form())) steps->pop_front();
        if (steps->empty()) return;
        // Limits the replays, so a dialog that never appears becomes a failure and not an endless
        // loop.
        if (plays > 1000000) {
          ADD_FAILURE() << "a nested dialog never came up";
          return;
        }
        // Queued anew instead of waiting here: the loop has to go on with its messages and other
        // steps for the dialog to appear at all.
        queue(steps, plays + 1);
      });
    }
    std::shared_ptr<Steps> steps_ = std::make_shared<Steps>();
  };

  // Ends the script step it lives in with the command, however the step ends (a failed
  // assertion included): a step scripted after it could be played by a wait inside this one.
  struct EndWith {
    // Declare it first in a step: locals are destroyed in reverse order, so the command is then
    // sent after everything else in that step. It keeps only a reference, so the dialog must
    // outlive the step.
    FormGPSScanner& dialog;
    std::wstring id;
    ~EndWith() {
      // "close" is no menu command; it stands for leaving the dialog without Ok.
      if (id == L"close")
        dialog.close();
      else
        dialog.on_menu_item_click_broadcast(id);
      wake(dialog);
    }
  };
  static void command(FormGPSScanner& dialog, const std::wstring& id) {
    // The id is copied, since the step runs long after this function has returned. The dialog is
    // taken by reference and must still exist then.
    headless::call([&dialog, id] {
      dialog.on_menu_item_click_broadcast(id);
      wake(dialog);
    });
  }

  std::unique_ptr<FormGPSScanner> make(Outer* outer) {
    return std::make_unique<FormGPSScanner>(outer, nullptr, *dialogs_, L"GPSSettings");
  }
};

// These tests drive real reading threads, and they run on a single screen size.
class GpsSearch : public GpsDialogs {};

TEST_P(GpsSearch, AFoundReceiverTakenIsReturnedAndOkSavesItsPort) {
  Receiver receiver(57600);
  ASSERT_TRUE(gps::map_port(L"COM2:", receiver.path()));  // COM4: comes first and fails
  Outer outer;
  auto dialog = make(&outer);
  // The nested step is queued ahead of the step that starts the search. Played too early it finds
  // the scanner in front and not a FormMessage, queues itself again, and acts when the question
  // comes up inside search_until().
  Nested()
      .then<FormMessage>([&](FormMessage& box) {
        EXPECT_EQ(box.caption().text(), dialogs_->translate(L"GPSFoundCaption"));
        EXPECT_THAT(test_support::narrow(box.text().text()), ::testing::HasSubstr("COM2: @ 57600"));
        EXPECT_EQ(dialog->chosen_port().name, L"");  // nothing chosen before the answer
        click(box, L"btnYes");
      })
      .start();
  headless::call([&] {
    // Ok goes out when this step ends, even after a failed ASSERT; without it do_modal() would
    // have nothing to end it.
    EndWith end{*dialog, L"Ok"};
    EXPECT_FALSE(dialog->stop_key().own_visible());
    dialog->on_menu_item_click_broadcast(L"Scan");
    EXPECT_TRUE(dialog->stop_key().own_visible());
    EXPECT_FALSE(dialog->scan_key().own_visible());
    EXPECT_FALSE(dialog->ok_key().own_visible());
    EXPECT_FALSE(dialog->manual_button().own_visible());
    EXPECT_TRUE(dialog->progress().own_visible());
    EXPECT_EQ(dialog->port_text().text(), dialogs_->translate(L"Searching"));
    // The answer Yes is given inside this call, so a driver can be expected as soon as it returns.
    ASSERT_TRUE(search_until(*dialog, [&] { return dialog->driver() != nullptr; }));
    EXPECT_EQ(dialog->chosen_port(), (PortEntry{L"COM2:", 57600, false}));
    EXPECT_EQ(dialog->port_text().text(), L"COM2: @ 57600");
    // The search need not be gone at the moment the driver is taken, so its end is waited for,
    // together with proof that points already reach the caller.
    EXPECT_TRUE(pump_until([&] { return dialog->search() == nullptr && outer.points >= 2; }));
    EXPECT_TRUE(dialog->scan_key().own_visible());
    EXPECT_TRUE(dialog->ok_key().own_visible());
    EXPECT_TRUE(dialog->manual_button().own_visible());
    EXPECT_FALSE(dialog->stop_key().own_visible());
    EXPECT_FALSE(dialog->progress().own_visible());
    EXPECT_EQ(dialog->state().state(), gps::Driver::POSITION);
  });
  // Ownership of the driver passes to the caller with the return value; the dialog can then be
  // destroyed on its own.
  std::unique_ptr<gps::Driver> driver = dialog->do_modal(nullptr);
  ASSERT_NE(driver, nullptr);
  // The last driver announced to the listener is the very object returned.
  EXPECT_EQ(outer.drivers.back(), driver.get());
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM2:", 57600, false}));
  dialog.reset();
  // The driver now reports to the caller.
  const int before = outer.points;
  // The dialog is gone by now, so further points can come only straight from the driver to outer.
  EXPECT_TRUE(pump_until([&] { return outer.points > before; }));
  // Deleted while outer, which it reports to, still exists. The pump afterwards handles what was
  // still queued.
  driver.reset();
  pump();
}

TEST_P(GpsSearch, ARefusedReceiverIsLeftAndTheSearchGoesOnToTheNext) {
  Receiver first(57600), second(57600);
  ASSERT_TRUE(gps::map_port(L"COM2:", first.path()));
  ASSERT_TRUE(gps::map_port(L"COM1:", second.path()));  // after COM2: in the search order
  // The log is the only trace of the refused driver's end, and the second question below looks for
  // it there.
  test_support::set_log(true);
  Outer outer;
  auto dialog = make(&outer);
  // Two steps for the same kind of dialog: the first declines, the second waits until that box is
  // no longer the one in front.
  Nested()
      .then<FormMessage>([&](FormMessage& box) { click(box, L"btnNo"); })
      .then<FormMessage>([&](FormMessage& box) {
        EXPECT_THAT(test_support::narrow(box.text().text()), ::testing::HasSubstr("COM1: @ 57600"));
        // Refused: nothing was chosen, and the refused driver left outside its own event.
        EXPECT_EQ(dialog->chosen_port().name, L"");
        EXPECT_EQ(dialog->driver(), nullptr);
        EXPECT_TRUE(test_support::log_has(L"COM2: DriverCommPort::~DriverCommPort\n"));
        click(box, L"btnYes");
      })
      .start();
  headless::call([&] {
    EndWith end{*dialog, L"Ok"};
    dialog->on_menu_item_click_broadcast(L"Scan");
    // Refusing leaves driver() null, so this one wait runs past the first question and on to the
    // second.
    ASSERT_TRUE(search_until(*dialog, [&] { return dialog->driver() != nullptr; }));
    EXPECT_EQ(dialog->chosen_port(), (PortEntry{L"COM1:", 57600, false}));
  });
  std::unique_ptr<gps::Driver> driver = dialog->do_modal(nullptr);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(gps::load_port_settings().name, L"COM1:");
  driver.reset();
}

TEST_P(GpsSearch, StopEndsTheSearchAndReturnsNoDriver) {
  // A port that no test receiver uses, so any change to the saved choice would show at the end.
  ASSERT_TRUE(gps::save_port_settings({L"COM7:", 9600, false}));
  Outer outer;
  auto dialog = make(&outer);
  headless::call([&] {
    EndWith end{*dialog, L"close"};
    dialog->on_menu_item_click_broadcast(L"Scan");
    // Moves the clock once, so that the search is under way and not merely requested when it is
    // stopped.
    EXPECT_TRUE(step());  // the search's first pause
    EXPECT_NE(dialog->search(), nullptr);
    // While a search runs, Cancel ends the search and not the dialog: the controls come back and
    // the dialog goes on until it is closed.
    dialog->on_menu_item_click_broadcast(L"Cancel");
    EXPECT_EQ(dialog->search(), nullptr);
    EXPECT_TRUE(dialog->scan_key().own_visible());
    EXPECT_TRUE(dialog->ok_key().own_visible());
    EXPECT_FALSE(dialog->stop_key().own_visible());
    EXPECT_FALSE(dialog->progress().own_visible());
    EXPECT_EQ(dialog->port_text().text(), dialogs_->translate(L"No_GPS_chosen"));
  });
  EXPECT_EQ(dialog->do_modal(nullptr), nullptr);
  EXPECT_EQ(outer.drivers.back(), nullptr);
  // Closed without Ok: the saved port stays.
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM7:", 9600, false}));
}

TEST_P(GpsSearch, ScanningDropsTheShownDriverAndTellsTheCaller) {
  // A plain pointer only until do_modal() takes ownership below. After Scan the dialog no longer
  // has this driver, so the pointer must not be used again.
  gps_test::FakeDriver* fake = new gps_test::FakeDriver;
  fake->state_ = gps::Driver::POSITION;
  Outer outer;
  auto dialog = make(&outer);
  headless::call([&] {
    EXPECT_EQ(dialog->state().state(), gps::Driver::POSITION);
    dialog->on_menu_item_click_broadcast(L"Scan");
    EXPECT_EQ(dialog->driver(), nullptr);
    EXPECT_EQ(dialog->state().state(), gps::Driver::UNKNOWN);
    // The caller hears of the loss at once and not only when the dialog ends, so it does not go on
    // using a driver that is gone.
    EXPECT_EQ(outer.drivers.back(), nullptr);
    dialog->close();
    wake(*dialog);
  });
  EXPECT_EQ(dialog->do_modal(std::unique_ptr<gps::Driver>(fake)), nullptr);
}

TEST_P(GpsSearch, OkWithoutADriverKeepsTheSavedPort) {
  ASSERT_TRUE(gps::save_port_settings({L"COM3:", 4800, false}));
  Outer outer;
  auto dialog = make(&outer);
  // Read before the dialog runs, to show that running it without a driver leaves the skin's own
  // text in place.
  const std::wstring skin_text = dialog->port_text().text();
  headless::call([&] {
    EXPECT_EQ(dialog->port_text().text(), skin_text);  // no text of the program's own
    EXPECT_EQ(dialog->state().state(), gps::Driver::UNKNOWN);
  });
  command(*dialog, L"Ok");
  EXPECT_EQ(dialog->do_modal(nullptr), nullptr);
  // The caller is told twice, and both times that there is no driver.
  EXPECT_EQ(outer.drivers, (std::vector<gps::Driver*>{nullptr, nullptr}));
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM3:", 4800, false}));
}

TEST_P(GpsSearch, TheManualChoiceIsSavedAndDrivesANewDriver) {
  Receiver receiver(9600);
  ASSERT_TRUE(gps::map_port(L"COM1:", receiver.path()));
  // The saved port differs from the one the receiver is on, so both the preselection and the later
  // change can be seen.
  ASSERT_TRUE(gps::save_port_settings({L"COM2:", 4800, false}));
  Outer outer;
  auto dialog = make(&outer);
  Nested()
      .then<FormGPSManual>([](FormGPSManual& manual) {
        // The saved choice is preselected; the ports come sorted.
        EXPECT_EQ(manual.selection(), (PortEntry{L"COM2:", 4800, false}));
        EXPECT_EQ(manual.ports().items.front(), L"COM1:");
        EXPECT_EQ(manual.ports().items.back(), L"COM20:");
        EXPECT_EQ(manual.speeds().items,
                  (std::vector<std::wstring>{L"2400", L"4800", L"9600", L"19200", L"38400", L"57600"}));
        // Port and speed are set separately; select_text() answers whether the list has such an
        // entry.
        EXPECT_TRUE(manual.ports().select_text(L"COM1:"));
        EXPECT_TRUE(manual.speeds().select_text(L"9600"));
        manual.on_menu_item_click_broadcast(L"Ok");
        wake(manual);
      })
      .start();
  headless::call([&] {
    EndWith end{*dialog, L"close"};  // closed otherwise: the driver still goes back
    // Returns after the manual dialog has ended, so the next lines already see its outcome.
    click(*dialog, L"btnManual");
    ASSERT_NE(dialog->driver(), nullptr);
    // The manual choice is saved as soon as it is accepted, without an Ok in the outer dialog.
    EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM1:", 9600, false}));
    EXPECT_EQ(dialog->port_text().text(), L"COM1: @ 9600");
    EXPECT_TRUE(pump_until([&] { return outer.points >= 1; }));
    // Read from the other end of the pseudo-terminal: the port really was set to the chosen rate,
    // beyond what the text says.
    EXPECT_EQ(receiver.pty().slave_rate(), 9600);
  });
  // The dialog starts with a driver for the saved COM2: and returns another one, for COM1:.
  std::unique_ptr<gps::Driver> driver = dialog->do_modal(gps::create_saved_driver(nullptr));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(dynamic_cast<gps::DriverCommPort*>(driver.get())->port_entry().name, L"COM1:");
  driver.reset();
  pump();
}

TEST_P(GpsSearch, AManualChoiceCancelledChangesNothing) {
  ASSERT_TRUE(gps::save_port_settings({L"COM2:", 4800, false}));
  Outer outer;
  auto dialog = make(&outer);
  Nested()
      .then<FormGPSManual>([](FormGPSManual& manual) {
        // The selection is moved away from the saved port first, so that Cancel has a change to
        // discard.
        manual.ports().select_text(L"COM5:");
        manual.on_menu_item_click_broadcast(L"Cancel");
        wake(manual);
      })
      .start();
  headless::call([&] {
    EndWith end{*dialog, L"close"};
    click(*dialog, L"btnManual");
    EXPECT_EQ(dialog->driver(), nullptr);
  });
  EXPECT_EQ(dialog->do_modal(nullptr), nullptr);
  EXPECT_EQ(gps::load_port_settings(), (PortEntry{L"COM2:", 4800, false}));
}

TEST_P(GpsSearch, AnUnpluggedReceiverShowsNoGps) {
  Receiver receiver(0);  // written to by hand
  ASSERT_TRUE(gps::map_port(L"COM2:", receiver.path()));
  ASSERT_TRUE(gps::save_port_settings({L"COM2:", 4800, false}));
  Outer outer;
  auto dialog = make(&outer);
  headless::call([&] {
    EndWith end{*dialog, L"close"};
    // Two NMEA sentences for the same second: RMC with a valid fix, and GGA with fix quality 1 and
    // 8 satellites.
    const std::string fix = sentence("GPRMC,083006.00,A,4722.6140,N,00832.5020,E,2.62,75.0,140625,,,A") +
                            sentence("GPGGA,083006.00,4722.6140,N,00832.5020,E,1,08,1.0,410.0,M,48.0,M,,");
    ASSERT_TRUE(pump_until([&] {
      // Written again on each pass until the state changes, so the test does not depend on the
      // port being open before the first write.
      if (dialog->state().state() != gps::Driver::POSITION) receiver.pty().write(fix.data(), fix.size(), 100);
      return dialog->state().state() == gps::Driver::POSITION;
    }));
    // Closing the receiver's end stands for pulling the plug. pump_until() does not move the
    // virtual clock, so NO_GPS comes from the closed port and not from a timer running out.
    receiver.pty().close();
    EXPECT_TRUE(pump_until([&] { return dialog->state().state() == gps::Driver::NO_GPS; }));
    EXPECT_TRUE(outer.heard(gps::Driver::NO_GPS));
  });
  std::unique_ptr<gps::Driver> driver = dialog->do_modal(gps::create_saved_driver(nullptr));
  // A driver that has lost its receiver is still handed back and not dropped; its state carries
  // the news.
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->state(), gps::Driver::NO_GPS);
}

// The main screen's way in: the Document's driver goes to the dialog and back.
TEST_P(GpsSearch, GpsSettingsLendsTheDocumentsDriverAndTakesBackTheOneChosen) {
  std::filesystem::create_directories(dir_ / "docs");
  Document::Seams seams = Document::default_seams();
  // The factory makes a plain DriverNMEA without a port, so the document gets a driver although no
  // receiver is set up.
  seams.driver_factory = [](gps::Driver::Listener* listener) -> std::unique_ptr<gps::Driver> {
    return std::make_unique<gps::DriverNMEA>(listener);
  };
  Document document(seams);
  skinner::Properties& properties = document.dialog_properties();
  // The dialog takes its forms from the document's own properties, which therefore have to be
  // loaded before it is opened.
  ASSERT_TRUE(properties.load(
      platform::internal_path((screen_test::run_dir() / "skins/settings/dialogs.skin").string()),
      skinner::get_screen_size(), {0, 0}));
  document.start_gps();
  // Kept to recognise the object by its address; the owner changes from document to dialog and
  // back.
  gps::Driver* lent = document.driver();
  ASSERT_NE(lent, nullptr);
  struct Case {
    const wchar_t* command;
    bool kept;
  } cases[] = {{L"Ok", true}, {L"Scan", false}};
  // The order matters: Ok leaves the lent driver in the document for the second case, and Scan
  // then gives it up for good.
  for (const Case& c : cases) {
    Nested()
        .then<FormGPSScanner>([&](FormGPSScanner& dialog) {
          EXPECT_EQ(dialog.driver(), lent);
          EXPECT_EQ(document.driver(), nullptr);  // the dialog holds it meanwhile
          dialog.on_menu_item_click_broadcast(c.command);
          // Only the Scan case has a search running; it is stopped before the dialog is closed.
          if (dialog.search()) dialog.on_menu_item_click_broadcast(L"Cancel");
          dialog.close();
          wake(dialog);
        })
        .start();
    run_gps_settings(document, nullptr);
    EXPECT_EQ(document.driver(), c.kept ? lent : nullptr) << test_support::narrow(c.command);
  }
}

// One size is enough here, since what is tested is the course of a search and not the layout.
INSTANTIATE_TEST_SUITE_P(Screens, GpsSearch, ::testing::Values(screen_test::Screen{240, 320}),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

// Runs on every screen in kScreens, unlike GpsSearch, because here the layout is part of the test.
class GpsManual : public GpsDialogs {};

// Shorter names come first, which puts numbers in their natural order: COM4: (5 units) before
// COM11: (6), where plain text order would have COM11: first. Names of equal length compare unit
// by unit, so BTC2: precedes COM1:.
TEST_P(GpsManual, PortsSortByLengthThenByUnits) {
  struct Case {
    std::vector<std::wstring> in, out;
  } cases[] = {
      {{L"COM10:", L"COM2:", L"BTC1:"}, {L"BTC1:", L"COM2:", L"COM10:"}},
      {{L"COM21:", L"COM4:", L"COM11:", L"BTC2:", L"COM1:"},
       {L"BTC2:", L"COM1:", L"COM4:", L"COM11:", L"COM21:"}},
      {{L"com1:", L"COM1:"}, {L"COM1:", L"com1:"}},  // units, not letters: upper case first
      {{}, {}},
  };
  // Not const, because the names are sorted in place.
  for (Case& c : cases) {
    gps::controls::sort_port_names(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

// Port and rate fall back independently: an unlisted COM9: becomes the first port but keeps its
// 2400, and an unusable rate becomes 57600 while COM2: stays.
TEST_P(GpsManual, PreselectsTheChosenPortAndRate) {
  struct Case {
    PortEntry chosen;
    PortEntry selected;
  } cases[] = {
      {{L"COM2:", 4800, false}, {L"COM2:", 4800, false}},
      {{L"COM2:", 0, false}, {L"COM2:", 57600, false}},       // no rate yet
      {{L"COM2:", 115200, false}, {L"COM2:", 57600, false}},  // not one of the six
      {{L"COM9:", 2400, false}, {L"BTC1:", 2400, false}},     // not listed: the first port
      {{L"", 0, false}, {L"BTC1:", 57600, false}},
  };
  for (const Case& c : cases) {
    FormGPSManual manual(nullptr, *dialogs_, L"GPSManual");
    // The ports are passed unsorted. That BTC1: is the fall-back shows that "first" means first
    // after sorting.
    manual.fill({L"COM10:", L"COM2:", L"BTC1:"}, c.chosen);
    EXPECT_EQ(manual.selection(), c.selected) << test_support::narrow(c.chosen.name) << " " << c.chosen.rate;
  }
}

TEST_P(GpsManual, OkAcceptsOnlyWithAPort) {
  struct Case {
    std::vector<std::wstring> ports;
    const wchar_t* command;  // none: the window is closed otherwise
    bool accepted;
  } cases[] = {
      {{L"COM1:"}, L"Ok", true},
      {{L"COM1:"}, L"Cancel", false},
      {{L"COM1:"}, nullptr, false},
      {{}, L"Ok", false},  // nothing to accept
  };
  for (const Case& c : cases) {
    FormGPSManual manual(nullptr, *dialogs_, L"GPSManual");
    manual.fill(c.ports, {});
    headless::call([&] {
      // A row without a command closes the window by message, the way out that passes no command
      // to the dialog.
      if (c.command) {
        manual.on_menu_item_click_broadcast(c.command);
        wake(manual);
      } else
        pw::post_message(window_of(manual), pw::WM_CLOSE, 0, 0);
    });
    manual.do_modal();
    // With an empty list even Ok leaves accepted() false, so a caller that asks first does not
    // take a port with no name.
    EXPECT_EQ(manual.accepted(), c.accepted) << (c.command ? test_support::narrow(c.command) : "closed");
  }
}

TEST_P(GpsManual, Screenshots) {
  FormGPSManual manual(nullptr, *dialogs_, L"GPSManual");
  manual.fill({L"COM10:", L"COM2:", L"BTC1:"}, {L"COM2:", 4800, false});
  // Queued like the other steps and played once do_modal() runs, hence the close that follows it.
  expect_screen("gps_manual");
  headless::call([&] {
    manual.close();
    wake(manual);
  });
  manual.do_modal();

  auto* fake = new gps_test::FakeDriver;
  fake->state_ = gps::Driver::POSITION;
  // Spreads twelve satellites over the sky: elevation 10 to 76, azimuth 0 to 330, SNR 0 to 44,
  // every second one used. All these values lie in the range that is drawn.
  for (int prn = 0; prn < 12; ++prn)
    fake->satellites_.push_back({10 + prn * 6, prn * 30, prn * 4, prn % 2 == 0});
  ASSERT_TRUE(gps::save_port_settings({L"COM2:", 4800, false}));
  // No listener this time; the dialog has to run without a caller to report to.
  auto dialog = make(nullptr);
  expect_screen("gps_settings");
  // The picture of a running search has to be taken between Scan and Cancel, so the order of these
  // steps is fixed.
  command(*dialog, L"Scan");
  expect_screen("gps_settings_searching");
  command(*dialog, L"Cancel");
  headless::call([&] {
    dialog->close();
    wake(*dialog);
  });
  // Scan gave up the driver passed in here and the search was stopped without finding another, so
  // nothing comes back.
  EXPECT_EQ(dialog->do_modal(std::unique_ptr<gps::Driver>(fake)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, GpsManual, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
