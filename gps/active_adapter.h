// A worker thread joined to an active object of the UI thread's scheduler: the worker completes
// the object when it has news; the completion handler runs on the UI thread and re-arms the object
// itself while the worker goes on. The event wakes the worker's waits on a stop.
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
  // The completion handler, on the UI thread, with the object idle: it calls SetActive itself when
  // the worker goes on, before the worker may complete again.
  virtual void RunL() = 0;
  // What the owner does when its worker has gone for good.
  virtual void switch_off() = 0;
  // Called by the scheduler when the object is cancelled (UI thread): asks the worker to stop
  // and wakes it. An override must make the worker complete the object soon.
  virtual void DoCancel();

  // The active object: SetActive and Cancel on the UI thread, Notify from the worker.
  CActive& active() { return active_; }
  // Auto-reset; set on a stop, so a worker that sleeps on it wakes at once.
  SyncEvent& event() { return event_; }

 private:
  class Active : public CActive {
   public:
    explicit Active(ActiveAdapter* owner) : CActive(2), owner_(owner) {}

   protected:
    void RunL() override { owner_->RunL(); }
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
