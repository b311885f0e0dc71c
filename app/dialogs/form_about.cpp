// The About dialog: which logo fits, and the links, whose addresses come from the language files.
#include "app/dialogs/form_about.h"

#include "foundation/file_ops.h"
#include "foundation/path.h"
#include "foundation/translator.h"
#include "ui/device.h"
#include "ui/draw/picture.h"
#include "ui/skin/properties.h"

namespace dialogs {

AboutControls::AboutControls(FormAbout& form, const std::wstring& product_text)
    : form(form),
      frm_product(form, L"frmProduct"),
      frm_logo(form, L"frmLOGO"),
      btn_logo(form, L"btnLOGO"),
      btn_ostrel(form, L"btnOstrel"),
      btn_close(form, L"btnClose"),
      btn_exit(form, L"btnExit"),
      product_text(product_text) {}

void AboutControls::on_click(skinner::Control* sender) {
  if (sender == &btn_logo)
    form.open_url_(form.get_properties().translate(portal_name + L"_LOGO_URL"));
  else if (sender == &btn_ostrel)
    form.open_url_(form.get_properties().translate(L"Ostrel_URL"));
}

FormAbout::FormAbout(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form_name,
                     const std::wstring& product_text, UrlOpener open_url)
    : Form(parent, properties, form_name),
      AboutControls(*this, product_text),
      open_url_(open_url ? std::move(open_url) : UrlOpener(os::open_url)),
      menu_main_(*this, L"MenuMain") {
  for (skinner::ControlButton* b : {&btn_logo, &btn_ostrel, &btn_close, &btn_exit}) b->set_want_focus(false);
  frm_product.set_text(product_text);
  portal_name = read_portal_name();
  show_logo();
  if (static_capability_is_smartphone()) btn_logo.set_visible(false);
}

FormAbout::~FormAbout() = default;

std::wstring FormAbout::read_portal_name() {
  liba::StringTranslator portal;
  portal.load(L"%app_path%\\portal.txt");
  return portal.translate(L"Portal", L"Ostrel");
}

void FormAbout::show_logo() {
  // The logos are loose pictures in the program's "fun" folder, beside the skins rather than in
  // them, so another portal's copy changes only that folder, portal.txt and the language files.
  const std::wstring folder = os::path_expand(L"%app_path%\\fun\\");
  const skinner::Properties& p = get_properties();
  // The picture layer refuses a name that climbs out of the folder.
  const skinner::Picture small(folder, p.translate(portal_name + L"_LOGO_S"), false, 1);
  const skinner::Picture medium(folder, p.translate(portal_name + L"_LOGO_M"), false, 1);
  auto loaded = [](const skinner::Picture& picture) {
    return picture.get_bitmap() && picture.get_bitmap()->is_loaded();
  };
  const skinner::Point room = frm_logo.size(), m = medium.get_size();
  const skinner::Picture& shown = loaded(medium) && m.x <= room.x && m.y <= room.y ? medium : small;
  if (loaded(shown)) {
    frm_logo.set_picture(shown);
  } else {
    frm_logo.set_visible(false);
    btn_logo.set_visible(false);
  }
}

void FormAbout::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent&) {
  if (sender == &btn_close || sender == &btn_exit) Form::close();
  AboutControls::on_click(sender);
}

}  // namespace dialogs
