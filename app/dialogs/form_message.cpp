// The message box: the clicked button's name is the answer.
#include "app/dialogs/form_message.h"

// Runs a modal form in which a click on a control other than the caption stores that control's
// name and closes the form, so the possible answers are the names the skin gives its controls.
FormMessage::FormMessage(skinner::Form* parent, skinner::Properties& properties, const std::wstring& caption,
                         const std::wstring& text, const std::wstring& form_name)
    : Form(parent, properties, form_name),
      menu_main_(*this, L"MenuMain"),
      caption_(*this, L"btnCaption"),
      text_(*this, L"frmText") {
  caption_.set_want_focus(false);
  caption_.set_text(caption);
  text_.set_text(text);
}

FormMessage::~FormMessage() = default;

void FormMessage::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent&) {
  // The caption is a button as well, so its clicks must not count as an answer.
  if (!sender || sender == &caption_) return;
  result_ = sender->name();
  close();
}

std::wstring FormMessage::run() {
  do_modal();
  return result_;
}
