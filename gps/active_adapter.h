// A worker thread joined to an active object of the UI thread's scheduler: the worker completes
// the object and waits on an event; the completion handler runs on the UI thread, re-arms the
// object and sets the event, so the two threads take turns.
#pragma once

#include "foundation/active.h"
#include "foundation/thread.h"

class ActiveAdapter : public liba::Thread {
 public:
  ActiveAdapter();
  // The derived class must have stopped and joined its worker already (its run uses its
  // members); what is left here is the safety net for one that did not.
  ~ActiveAdapter() override;

 protected:
  // The worker's loop, on the adapter's thread.
  void run() override = 0;
  // The completion handler, on the UI thread; non-zero: the object is made active again and the
  // event set, so the worker goes on.
  virtual int RunL() = 0;
  // What the owner does when its worker has gone for good.
  virtual void switch_off() = 0;
  // Called by the scheduler when the object is cancelled (UI thread): asks the worker to stop
  // and wakes it. An override must make the worker complete the object soon.
  virtual void DoCancel();

  // The active object: SetActive and Cancel on the UI thread, Notify from the worker.
  CActive& active() { return active_; }
  // Auto-reset; the worker waits on it after each completion.
  SyncEvent& event() { return event_; }

 private:
  class Active : public CActive {
   public:
    explicit Active(ActiveAdapter* owner) : CActive(2), owner_(owner) {}

   protected:
    void RunL() override;
    void DoCancel() override { owner_->DoCancel(); }

   private:
    ActiveAdapter* owner_;
  };

  // run, then one more completion when the object is still active. Decided under the
  // scheduler's lock, so it can neither be queued twice nor reach an object being cancelled.
  void thread_body() final;

  // Destroyed in reverse: the event first, then the active object, then the thread.
  Active active_;
  SyncEvent event_{false};
};
