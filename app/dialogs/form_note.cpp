// The pushpin note dialog.
#include "app/dialogs/form_note.h"

// Edits one text in a modal form. Changes of the field go through follow_text, which offers Ok
// only while there is text, and the buttons and soft keys all end in close(bool).
FormNote::FormNote(skinner::Form* parent, skinner::Properties& properties, const std::wstring& initial_text)
    : Form(parent, properties, L"FormNote"),
      menu_main_(*this, L"menuMain"),
      ok_key_(*this, L"Ok", L":)", 1, L"#smartphone_ok#"),
      cancel_key_(*this, L"Cancel", L":)", 0, L"#smartphone_menu#"),
      note_(*this, L"edtNote"),
      btn_cancel_(*this, L"btnCancel"),
      btn_ok_(*this, L"btnOk") {
  btn_ok_.set_want_focus(false);
  btn_cancel_.set_want_focus(false);
  note_.set_text(initial_text);
  note_.set_selection(0, static_cast<int>(initial_text.size()));
  note_.set_focus();
  // An empty initial text has to start with Ok disabled and its soft key hidden, before any edit
  // is made.
  follow_text();
}

FormNote::~FormNote() = default;

void FormNote::follow_text() {
  const bool has_text = !note_.get_text().empty();
  btn_ok_.set_enabled(has_text);
  ok_key_.set_visible(has_text);
}

void FormNote::close(bool accept) {
  // Copied only on accept, so text typed and then cancelled does not reach the caller.
  if (accept) result_ = note_.get_text();
  Form::close();
}

void FormNote::on_text_change_broadcast(skinner::Control* sender) {
  if (sender == &note_) follow_text();
}

void FormNote::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == L"Ok")
    close(true);
  else if (id == L"Cancel")
    close(false);
  else
    Form::on_menu_item_click_broadcast(id);
}

void FormNote::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) {
  if (sender == &btn_ok_)
    close(true);
  else if (sender == &btn_cancel_)
    close(false);
  else
    Form::on_click_broadcast(sender, click);
}
