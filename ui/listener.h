// The 24 events every control, container and form carries, kept in one list so that Listener,
// the forwarders of Control and Container and the tests' recorder cannot drift apart.
#pragma once

#include <cstdint>
#include <string>

namespace skinner {

class Control;
class MenuItem;
// The event records are defined by the controls that raise them (buttons, grid); the events only
// pass them on by reference.
struct ClickEvent;
struct GridCellEvent;
struct GridHeaderEvent;
struct GridEditResult;

// X (name, parameter list, argument list, role), in slot order; types are fully qualified so the
// list can be expanded in any namespace. The role says what the event does
// on a control and on a container:
//   FORWARD  a control passes it to its container, a container to its outer listener;
//   RESERVED answers nothing and goes nowhere;
//   REQUEST  (the focus request) nothing on a control; a container passes it to its outer listener.
#define SKINNER_LISTENER_EVENTS(X)                                                                          \
  X(on_click_broadcast, (::skinner::Control * sender, const ::skinner::ClickEvent& click), (sender, click), \
    FORWARD)                                                                                                \
  X(reserved_event_1, (), (), RESERVED)                                                                     \
  X(on_item_click_broadcast, (::skinner::Control * sender, const ::skinner::GridCellEvent& cell),           \
    (sender, cell), FORWARD)                                                                                \
  X(reserved_event_3, (), (), RESERVED)                                                                     \
  X(on_item_context_broadcast, (::skinner::Control * sender, const ::skinner::GridCellEvent& cell),         \
    (sender, cell), FORWARD)                                                                                \
  X(reserved_event_5, (), (), RESERVED)                                                                     \
  X(reserved_event_6, (), (), RESERVED)                                                                     \
  X(reserved_event_7, (), (), RESERVED)                                                                     \
  X(reserved_event_8, (), (), RESERVED)                                                                     \
  X(on_inplace_edit_end_broadcast, (::skinner::Control * sender, const ::skinner::GridEditResult& result),  \
    (sender, result), FORWARD)                                                                              \
  X(reserved_event_10, (), (), RESERVED)                                                                    \
  X(unraised_broadcast_11, (::skinner::Control * sender, uintptr_t data), (sender, data), FORWARD)          \
  X(on_scroll_broadcast, (::skinner::Control * sender), (sender), FORWARD)                                  \
  X(on_menu_item_click_broadcast, (const std::wstring& id), (id), FORWARD)                                  \
  X(on_value_change_broadcast, (::skinner::Control * sender, double value), (sender, value), FORWARD)       \
  X(on_state_change_broadcast, (::skinner::Control * sender), (sender), FORWARD)                            \
  X(on_text_change_broadcast, (::skinner::Control * sender), (sender), FORWARD)                             \
  X(on_header_click_broadcast, (::skinner::Control * sender, const ::skinner::GridHeaderEvent& header),     \
    (sender, header), FORWARD)                                                                              \
  X(on_header_context_broadcast, (::skinner::Control * sender, const ::skinner::GridHeaderEvent& header),   \
    (sender, header), FORWARD)                                                                              \
  X(on_selection_change_broadcast, (::skinner::Control * sender), (sender), FORWARD)                        \
  X(on_highlight_change_broadcast, (::skinner::Control * sender), (sender), FORWARD)                        \
  X(on_focus_request_broadcast, (), (), REQUEST)                                                            \
  X(before_menu_popup_broadcast, (::skinner::MenuItem & item), (item), FORWARD)                             \
  X(unraised_broadcast_23, (::skinner::Control * sender, uintptr_t data), (sender, data), FORWARD)

// The receiving side of the events. Every operation does nothing here; Control and Container
// route them, and screens override the ones they react to on their form class.
class Listener {
 public:
  virtual ~Listener() = default;
#define SKINNER_LISTENER_DECLARE(name, params, args, role) virtual void name params;
  SKINNER_LISTENER_EVENTS(SKINNER_LISTENER_DECLARE)
#undef SKINNER_LISTENER_DECLARE
};

// Declares the 24 events as overrides, in slot order (Control, Container).
#define SKINNER_LISTENER_OVERRIDE(name, params, args, role) void name params override;

}  // namespace skinner
