// The document/view pair: the single document notifies the views registered with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/singleton.h"

namespace liba {

// D is the program's document class, derived from Document<D, Hint>. Views are not owned: each
// unregisters itself when destroyed, so views must go before the document.
template <class D, class Hint>
class Document : public Singleton<D> {
 public:
  class View {
   public:
    View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Leaves the document's list. With no document left (it went first) there is no list to
    // leave, so nothing happens.
    virtual ~View() {
      if (Document* document = Singleton<D>::instance()) document->remove_view(this);
    }
    virtual void update(const Hint&) {}
  };

  // Appends the view: views are called in the order they registered.
  void add_view(View* view) { views_.push_back(view); }
  void remove_view(View* view) {
    for (std::size_t i = views_.size(); i-- > 0;) {
      if (views_[i] != view) continue;
      views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(i));
      // A view may leave while the views are being called; the walk then stays on the next one.
      if (i < next_) --next_;
    }
  }

  void update_all_views(const Hint& hint) {
    for (next_ = 0; next_ < views_.size();) views_[next_++]->update(hint);
  }

 protected:
  Document() = default;
  ~Document() = default;

 private:
  std::vector<View*> views_;
  std::size_t next_ = 0;  // the next view update_all_views calls
};

}  // namespace liba
