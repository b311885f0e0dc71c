// Controls in a container: properties, z order ties, pointer capture and hover, focus moves by
// tab order, visibility and enabled interplay, event bubbling through panels, automatic controls
// and their reload, timers owned by controls, and walks that survive changes during a handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/form_fixture.h"

namespace {

using skinner::Point;
using test_support::add_control;
using test_support::Probe;
using test_support::RecordingForm;
namespace pw = platform::window;

// A panel as the panel controls will be: an inner container whose outer listener is the panel,
// and which follows a focus request by taking the focus itself.
class TestPanel : public skinner::Control {
 public:
  // The inner container shares the form, properties and form name of the parent, and gets this
  // panel as its listener. The Control base is already built when this is handed over, and inner
  // is destroyed before that base.
  TestPanel(skinner::Container& parent, const std::wstring& name)
      : Control(parent, name),
        inner(parent.get_form(), parent.get_properties(), parent.form_name(), skinner::KIND_FORM_CONTROL,
              this) {}
  skinner::Container* get_panel_container() override { return &inner; }
  // Called when something inside inner asks for the focus. Taking the focus in the panel's own
  // container raises the same request one level up, so nested panels pass it on until it reaches
  // the form.
  void on_focus_request_broadcast() override { set_focus(); }
  skinner::Container inner;
};

class ContainerTest : public test_support::FormFixture {
 protected:
  // Form "Test", 200 x 200, with the controls the tests use.
  skinner::Properties& skin(const std::function<void(skinwriter::Form&)>& more = {}) {
    // The controls a, b and c share one rectangle so that only stacking decides between them,
    // while d and e lie apart from them. The t controls carry the tab orders, with 1 used twice to
    // test ties.
    skinwriter::Skin s = test_support::empty_skin();
    skinwriter::Form& f = s.form(L"Test");
    f.point(L"Size", 200, 200).integer(L"StartPosition", 4);
    add_control(f, L"a", 10, 10, 50, 50);
    add_control(f, L"b", 10, 10, 50, 50);
    add_control(f, L"c", 10, 10, 50, 50).integer(L"ZOrder", 1);
    add_control(f, L"d", 100, 10, 50, 50);
    add_control(f, L"e", 100, 100, 50, 50);
    add_control(f, L"t1", 0, 0, 10, 10).integer(L"TabOrder", 2);
    add_control(f, L"t2", 20, 0, 10, 10).integer(L"TabOrder", 1);
    add_control(f, L"t3", 40, 0, 10, 10).integer(L"TabOrder", 3);
    add_control(f, L"t4", 60, 0, 10, 10).integer(L"TabOrder", 1);
    add_control(f, L"panel1", 0, 0, 200, 200);
    add_control(f, L"panel2", 0, 0, 200, 200);
    add_control(f, L"deep", 5, 5, 10, 10);
    add_control(f, L"wide", 10, 10, 50, 50).text(L"AnchorX", L"BOTH_SIDE").text(L"AnchorY", L"BOTH_SIDE");
    add_control(f, L"v", 0, 0, 10, 10).integer(L"Visible", 0).integer(L"Enabled", 199901);
    add_control(f, L"kind", 0, 0, 1, 1);
    // Runs after the standard controls are in the form and before the skin is loaded, so a test
    // can add controls or fill auto_controls.
    if (more) more(f);
    s.kind(L"Plain").point(L"Size", 7, 8).text(L"AnchorX", L"MAX_SIDE");
    return load_skin(s);
  }
  // Shared by the probes that are given its address, so the order of calls across several controls
  // can be checked. As a fixture member it outlives the forms and probes local to a test.
  std::vector<std::string> log_;
};

TEST_F(ContainerTest, ReadsItsPropertiesAndHitsInsideOnly) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe wide(form, L"wide", &log_);
  EXPECT_EQ(wide.anchor_x(), skinner::BOTH_SIDE);
  EXPECT_EQ(wide.design_position(), (Point{10, 10}));
  EXPECT_EQ(wide.design_size(), (Point{50, 50}));
  EXPECT_EQ(wide.position(), (Point{10, 10}));
  // The control covers 10 up to but not including 60 on both axes, so 59 is the last point inside.
  EXPECT_TRUE(wide.hit_test({59, 59}));
  EXPECT_FALSE(wide.hit_test({60, 10})) << "the right edge is outside";
  EXPECT_FALSE(wide.hit_test({10, 60})) << "the bottom edge is outside";
  EXPECT_FALSE(wide.hit_test({9, 10}));

  // Laid out again by its anchors when the container grows.
  form.set_rect({0, 0}, {300, 250});
  // BOTH_SIDE on both axes: 50 + (300 - 200) = 150 and 50 + (250 - 200) = 100.
  EXPECT_EQ(wide.size(), (Point{150, 100}));

  // Kind 1 reads the kinds tree under its kind name and has no name of its own.
  skinner::Control kind(form, L"Plain", skinner::KIND_SKIN_KIND);
  EXPECT_TRUE(kind.name().empty());
  EXPECT_EQ(kind.design_size(), (Point{7, 8}));
  EXPECT_EQ(kind.anchor_x(), skinner::MAX_SIDE);
  // The control is created after the form grew, and is placed against the current width at once:
  // MAX_SIDE shifts it by the 100 that the form gained.
  EXPECT_EQ(kind.position().x, 300 - 200);
}

TEST_F(ContainerTest, UnsupportedPropertiesAreReportedAndIgnored) {
  test_support::set_log(true);
  RecordingForm form(nullptr, skin(), L"Test");
  Probe v(form, L"v", &log_);
  // One box is expected from two properties that are present, so a second one would mean that the
  // accepted Enabled value was reported too.
  ASSERT_EQ(boxes_.size(), 1u) << "Enabled holds the accepted value; Visible does not";
  EXPECT_EQ(boxes_[0].caption, L"Unsupported");
  EXPECT_EQ(boxes_[0].text, L"Form {Test}\nControl {v}\nCount Property {Visible}\n");
  EXPECT_NE(
      test_support::log_text().find(L"Unsupported: Form {Test}\nControl {v}\nCount Property {Visible}\n"),
      std::wstring::npos);
  EXPECT_TRUE(v.is_visible()) << "the control starts visible all the same";
  // The explicit checks are silent for a property the skin does not contain, so the count of boxes
  // stays at 1.
  v.check_unsupported_string(L"Missing");
  v.check_unsupported_int(L"Missing");
  EXPECT_EQ(boxes_.size(), 1u) << "absent properties are not reported";
}

TEST_F(ContainerTest, EqualZOrderTiesAndHigherZOrder) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe a(form, L"a", &log_), b(form, L"b", &log_);
  // The children are held in paint order, with the topmost last. A new child goes in front of
  // those with an equal z order, so the first registered stays on top and is the one the pointer
  // finds.
  ASSERT_EQ(form.children().size(), 2u);
  EXPECT_EQ(form.children()[0], &b) << "the later registered paints first";
  EXPECT_EQ(form.children()[1], &a);
  form.on_pointer_down({20, 20}, false);
  form.on_pointer_up({20, 20}, false);
  EXPECT_EQ(log_, (std::vector<std::string>{"a enter", "a down 20,20", "a up 20,20"}))
      << "the first registered takes the pointer";

  log_.clear();
  Probe c(form, L"c", &log_);
  EXPECT_EQ(form.children().back(), &c) << "a higher z order paints last";
  form.on_pointer_down({20, 20}, false);
  // The hover is brought up to date before the press is delivered: a hears the leave, then c the
  // enter, and only then the down.
  EXPECT_EQ(log_, (std::vector<std::string>{"a leave", "c enter", "c down 20,20"}));

  // A changed z order re-sorts, stably.
  a.set_z_order(1);
  // Only the order already in the list counts for this tie. The child a stood before c, so with
  // both at z order 1 it stays before c, although it was registered earlier.
  EXPECT_EQ(form.children(), (std::vector<skinner::Control*>{&b, &a, &c}));
}

TEST_F(ContainerTest, CaptureAndHover) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe a(form, L"a", &log_), d(form, L"d", &log_), e(form, L"e", &log_);

  // Held on a: moving over d neither hovers d nor reaches it.
  form.on_pointer_down({20, 20}, false);
  form.on_pointer_move({110, 20});
  form.on_pointer_up({110, 20}, false);
  EXPECT_EQ(log_, (std::vector<std::string>{"a enter", "a down 20,20", "a move 110,20", "a up 110,20"}));
  EXPECT_EQ(form.captured(), nullptr);
  // The release ends the capture but does not search for a new hover, so a stays hovered with the
  // pointer over d until the next move.
  EXPECT_EQ(form.hovered(), &a);

  // Without capture the pointer hovers what it is over.
  log_.clear();
  form.on_pointer_move({110, 20});
  form.on_pointer_move({0, 199});
  // The second move, to 0,199, hits none of the three controls, so it yields just the leave of d.
  EXPECT_EQ(log_, (std::vector<std::string>{"a leave", "d enter", "d move 110,20", "d leave"}));

  // A press on a disabled child un-hovers and reaches nobody.
  log_.clear();
  form.on_pointer_move({110, 110});
  e.set_enabled(false);
  // Drops what the hover and the disabling logged, so that the leave expected below can only come
  // from the press.
  log_.clear();
  form.on_pointer_down({110, 110}, false);
  form.on_pointer_up({110, 110}, false);
  EXPECT_EQ(log_, (std::vector<std::string>{"e leave"}));
  EXPECT_EQ(form.hovered(), nullptr);

  // Presses of several buttons keep the capture until the last is released.
  log_.clear();
  form.on_pointer_down({110, 20}, true);
  form.on_context_down({30, 30}, false);
  form.on_pointer_up({30, 30}, true);
  // The context press at 30,30 lies over a but goes to d, which holds the capture. Releasing the
  // first button leaves the context button down, so d keeps the capture until that is released as
  // well.
  EXPECT_EQ(form.captured(), &d);
  form.on_context_up({30, 30}, false);
  EXPECT_EQ(form.captured(), nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"d enter", "d down2 110,20", "d context-down 30,30",
                                            "d up2 30,30", "d context-up 30,30"}));

  // A captured child that leaves takes the capture with it.
  form.on_pointer_down({110, 20}, false);
  {
    Probe gone(form, L"b");
    EXPECT_EQ(form.captured(), &d);
  }
  form.on_pointer_down({110, 20}, false);  // still the same press: no new search
  EXPECT_EQ(form.captured(), &d);
}

TEST_F(ContainerTest, DisablingWhilePressedReleasesEveryButton) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe a(form, L"a", &log_);
  form.on_pointer_down({20, 20}, false);
  // Sets the last known pointer position, which the releases below must report in place of the
  // position of the press.
  form.on_pointer_move({33, 44});
  log_.clear();
  form.set_enabled(false);
  // The child gets a release for each of the three buttons, although only one was pressed, so it
  // cannot stay in a pressed state. The leave comes first and the change of the enabled state
  // last.
  EXPECT_EQ(log_, (std::vector<std::string>{"a leave", "a up 33,44", "a secondary-up 33,44",
                                            "a context-up 33,44", "a enabled 0"}));
  EXPECT_EQ(form.captured(), nullptr);
  // The effective state combines the container's flag with the child's own. Disabling the form
  // leaves the own flag set.
  EXPECT_FALSE(a.is_enabled());
  EXPECT_TRUE(a.own_enabled());
}

TEST_F(ContainerTest, FocusMovesByTabOrder) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe t1(form, L"t1", &log_), t2(form, L"t2", &log_), t3(form, L"t3", &log_), t4(form, L"t4", &log_);
  Probe n(form, L"a", &log_);
  // This keeps n out of the focus order, so the steps below never land on it.
  n.set_want_focus(false);
  // Tab orders 2, 1, 3, 1: t4 and t2 share 1 and keep z order (t4 registered later, lower).
  form.set_active(true);
  // Activating a form without a focused child focuses the first candidate in tab order. The full
  // order is t4, t2, t1, t3.
  EXPECT_EQ(form.focused(), &t4);
  struct Step {
    skinner::Key key;
    bool handled;
    const Probe* focused;
  };
  // The steps continue from t4, each starting where the last one ended. A move that wraps round
  // still changes the focus but returns false, as from t3 to t4 and back. KEY_LEFT neither moves
  // the focus nor counts as handled.
  const Step steps[] = {
      {skinner::KEY_TAB, true, &t2},  {skinner::KEY_TAB, true, &t1},  {skinner::KEY_TAB, true, &t3},
      {skinner::KEY_TAB, false, &t4},  // wrapped: not handled
      {skinner::KEY_UP, false, &t3},   // wrapped backward
      {skinner::KEY_UP, true, &t1},   {skinner::KEY_DOWN, true, &t3}, {skinner::KEY_LEFT, false, &t3},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(form.on_key_down(s.key), s.handled) << s.key;
    EXPECT_EQ(form.focused(), s.focused) << s.key;
  }
  // Backwards with no child focused: the last candidate.
  form.set_focused(nullptr);
  EXPECT_TRUE(form.move_focus(false));
  EXPECT_EQ(form.focused(), &t3);
  // A focused child that takes the key keeps the focus.
  t3.takes_keys = true;
  // The focused child is offered the key before the container uses it to move the focus. Without
  // that, Tab would wrap from t3 to t4 and return false.
  EXPECT_TRUE(form.on_key_down(skinner::KEY_TAB));
  EXPECT_EQ(form.focused(), &t3);
}

TEST_F(ContainerTest, NoCandidateLeavesNoFocus) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe t1(form, L"t1", &log_), t2(form, L"t2", &log_), t3(form, L"t3", &log_);
  form.set_active(true);
  t1.set_visible(false);
  t2.set_enabled(false);
  t3.set_want_focus(false);
  // Each child is ruled out for a different reason: t1 is hidden, t2 is disabled and t3 does not
  // want the focus. Any one of the three is enough to be skipped.
  EXPECT_FALSE(form.move_focus(true));
  EXPECT_EQ(form.focused(), nullptr);
}

TEST_F(ContainerTest, VisibilityEnabledAndFocus) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe t1(form, L"t1", &log_), t2(form, L"t2", &log_);
  form.set_active(true);
  EXPECT_EQ(form.focused(), &t2);
  EXPECT_EQ(log_, (std::vector<std::string>{"t2 focus-enter", "t2 focus-enter"}))
      << "a child just focused by the activation hears it twice";

  log_.clear();
  t2.set_visible(false);
  EXPECT_EQ(form.focused(), &t1) << "hiding the focused control moves the focus on";
  // The child hears its new visibility before it loses the focus, and the leave comes before the
  // enter of the next child.
  EXPECT_EQ(log_, (std::vector<std::string>{"t2 visible 0", "t2 focus-leave", "t1 focus-enter"}));

  log_.clear();
  t1.set_enabled(false);
  // t2 is still hidden, so disabling t1 leaves no candidate and the focus is cleared.
  EXPECT_EQ(form.focused(), nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"t1 enabled 0", "t1 focus-leave"}));
  t2.set_visible(true);
  EXPECT_EQ(form.focused(), &t2) << "shown in a container without focus: focused";

  // The container's state is part of each child's effective state.
  log_.clear();
  form.set_visible(false);
  EXPECT_FALSE(t2.is_visible());
  EXPECT_TRUE(t2.own_visible());
  // t1 is disabled but its own visible flag is set, so it is told as well. The calls follow the
  // list of children, where the later registered t2 comes first.
  EXPECT_EQ(log_, (std::vector<std::string>{"t2 visible 0", "t1 visible 0"}))
      << "every child whose own flag is set hears the new effective state";
  form.set_visible(true);
  form.set_active(false);
  EXPECT_FALSE(t2.has_focus()) << "an inactive container has no focused control";
}

TEST_F(ContainerTest, EventsBubbleThroughPanelsToTheForm) {
  RecordingForm form(nullptr, skin(), L"Test");
  // The containers are nested: deep sits in panel2, panel2 in panel1 and panel1 in the form, so an
  // event from deep has to pass two panels.
  TestPanel panel1(form, L"panel1");
  TestPanel panel2(panel1.inner, L"panel2");
  Probe deep(panel2.inner, L"deep", &log_);
  deep.on_value_change_broadcast(&deep, 0.5);
  deep.on_scroll_broadcast(&deep);
  deep.on_menu_item_click_broadcast(L"Item");
  deep.reserved_event_1();
  deep.reserved_event_10();
  deep.on_focus_request_broadcast();  // nothing on a control
  // Each event arrives once and still names deep as its source, not a panel it passed. The two
  // reserved events and the request made on the plain control leave no entry.
  EXPECT_EQ(form.events,
            (std::vector<std::string>{"on_value_change_broadcast deep 0.500000", "on_scroll_broadcast deep",
                                      "on_menu_item_click_broadcast Item"}));

  // A focus request climbs the chain of panels, each taking the focus in its own container.
  form.events.clear();
  // All three containers are made active first, because a control in an inactive container does
  // not report having the focus.
  form.set_active(true);
  panel1.inner.set_active(true);
  panel2.inner.set_active(true);
  deep.set_focus();
  EXPECT_TRUE(deep.has_focus());
  // Each level holds its own focused child: deep in panel2, panel2 in panel1, panel1 in the form.
  // The form itself records a single request, the one raised by panel1.
  EXPECT_EQ(panel1.inner.focused(), &panel2);
  EXPECT_EQ(form.focused(), &panel1);
  EXPECT_EQ(form.events, (std::vector<std::string>{"on_focus_request_broadcast"}));
}

TEST_F(ContainerTest, DesiredSizeFollowsBothSideChildren) {
  struct Wider : Probe {
    using Probe::Probe;
    // Asks for 60 x 50 against a design size of 50 x 50. The control is anchored BOTH_SIDE, so the
    // extra 10 carries over to the form's width, 200 + 10 = 210, and the height stays at 200.
    Point get_desired_size() const override { return design_size() + Point{10, 0}; }
  };
  RecordingForm form(nullptr, skin(), L"Test");
  EXPECT_EQ(form.get_desired_size(), (Point{200, 200}));
  Wider wide(form, L"wide");
  EXPECT_EQ(form.get_desired_size(), (Point{210, 200}));
}

TEST_F(ContainerTest, ASecondControlOfTheSameNameIsFatal) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe a(form, L"a");
  // The block runs in a child process, so emptying the message box hook there does not affect this
  // process. The expected text is a regular expression, hence the escaped braces.
  EXPECT_DEATH(
      {
        platform::change_service_hooks([](platform::ServiceHooks& hooks) { hooks.message_box = {}; });
        Probe again(form, L"a");
      },
      "control with id \\{a\\} already exists in container");
}

TEST_F(ContainerTest, AutomaticControlsFromTheHookAndTheirReload) {
  skinner::Properties& p = skin([](skinwriter::Form& f) {
    add_control(f, L"auto1", 0, 0, 20, 20);
    add_control(f, L"auto2", 0, 0, 20, 20);
    add_control(f, L"auto3", 0, 0, 20, 20);
    f.auto_controls = {{L"auto1", L"Auto.Button"}, {L"auto2", L"Auto.Unknown"}, {L"auto3", L"Auto.Button"}};
  });
  std::vector<std::string> made;
  skinner::FormSeams seams;
  // Called with the kind and name of each automatic control. A null result means that no control
  // is made for that entry, and the form carries on with the next.
  seams.auto_controls = [&](const std::wstring& kind, skinner::Container& c,
                            const std::wstring& name) -> std::unique_ptr<skinner::Control> {
    made.push_back(test_support::narrow(kind + L" " + name));
    if (kind != L"Auto.Button") return nullptr;
    return std::make_unique<Probe>(c, name);
  };
  RecordingForm form(nullptr, p, L"Test", nullptr, seams);
  // The list is already full here because the form's constructor makes the automatic controls.
  // This is why the hook is passed in through the seams and not set afterwards.
  EXPECT_EQ(made, (std::vector<std::string>{"Auto.Button auto1", "Auto.Unknown auto2", "Auto.Button auto3"}));
  ASSERT_NE(form.find_control(L"auto1"), nullptr);
  EXPECT_EQ(form.find_control(L"auto2"), nullptr);
  EXPECT_FALSE(form.find_control(L"auto1")->wants_focus());
  Probe a(form, L"a");  // registered after the automatic ones, at the same z order

  // Compares by name, since a reload deletes the automatic controls and their old pointers no
  // longer serve.
  auto names = [&] {
    std::vector<std::wstring> out;
    for (auto* c : form.children()) out.push_back(c->name());
    return out;
  };
  const std::vector<std::wstring> before = names();
  EXPECT_EQ(before, (std::vector<std::wstring>{L"a", L"auto3", L"auto1"}));
  skinner::Control* old = form.find_control(L"auto1");
  form.reload_properties();
  // Registering the new controls in the usual way would put them in front of a, giving auto3,
  // auto1, a. The reload has to restore their earlier places behind it.
  EXPECT_EQ(names(), before) << "re-created automatic controls keep their stacking";
  // Three calls for the construction and three for the reload: the entry that got no control the
  // first time is offered to the hook again.
  EXPECT_EQ(made.size(), 6u);
  (void)old;
}

TEST_F(ContainerTest, WalksSurviveChangesMadeByAHandler) {
  // A timer handler that reloads the form (deleting and re-creating the automatic controls) and
  // deletes another control while the container is offering the timer to its children.
  skinner::Properties& p = skin([](skinwriter::Form& f) {
    add_control(f, L"auto1", 0, 0, 20, 20);
    f.auto_controls = {{L"auto1", L"Auto.Button"}};
  });
  int autos = 0;
  skinner::FormSeams seams;
  seams.auto_controls = [&](const std::wstring&, skinner::Container& c, const std::wstring& name) {
    ++autos;
    return std::make_unique<Probe>(c, name, &log_);
  };
  RecordingForm form(nullptr, p, L"Test", nullptr, seams);
  auto victim = std::make_unique<Probe>(form, L"b", &log_);
  struct Reloader : Probe {
    using Probe::Probe;
    std::function<void()> action;
    // The action runs before the probe's own handling, so the list of children has already changed
    // when this handler returns to the container's walk.
    void on_timer(uint32_t id) override {
      if (action) action();
      Probe::on_timer(id);
    }
  };
  Reloader r(form, L"a", &log_);
  // Removes two other children in the middle of the walk: the reload deletes auto1 and puts a new
  // object in its place, and the reset deletes b. A walk that kept plain iterators or unchecked
  // pointers would touch freed controls.
  r.action = [&] {
    form.reload_properties();
    victim.reset();
  };
  form.on_timer(12345);
  // One call from the form's constructor and one from the reload, so the action ran exactly once.
  // The two children left are the reloader and the new auto1.
  EXPECT_EQ(autos, 2);
  EXPECT_EQ(form.children().size(), 2u);
}

TEST_F(ContainerTest, ControlTimers) {
  RecordingForm form(nullptr, skin(), L"Test");
  Probe a(form, L"a", &log_);
  // The form's own timer takes an id first, which shows below that forms and controls draw from
  // the same counter.
  uint32_t first = form.set_timer(1.0);
  a.set_timer(0.5);
  uint32_t id1 = a.timer_id();
  // A control has one timer at a time: setting it again replaces the running one and takes a new
  // id.
  a.set_timer(0.25);
  uint32_t id2 = a.timer_id();
  EXPECT_EQ(id1, first + 1) << "ids come from one counter, whoever asks";
  EXPECT_EQ(id2, id1 + 1);
  // Leaves the control's timer as the only one, so the clock checks below concern it alone.
  form.kill_timer(first);

  // One timer runs, at the second period.
  uint32_t start = platform::clock::tick_count();
  ASSERT_TRUE(pw::advance_clock_to_next_timer());
  EXPECT_EQ(platform::clock::tick_count() - start, 250u);
  // Moving the clock does not call the handler in this test's sequence; the pending messages are
  // pumped next, and the log must then hold exactly one call.
  form.pump_pending();
  EXPECT_EQ(log_, (std::vector<std::string>{"a timer"}));
  a.kill_timer();
  EXPECT_EQ(a.timer_id(), 0u);
  // This also proves that the replaced 0.5 second timer is gone: had it survived, killing the
  // current one would leave it waiting. An id of 0 stands for no timer.
  EXPECT_FALSE(pw::advance_clock_to_next_timer()) << "no timer left";
}

}  // namespace
