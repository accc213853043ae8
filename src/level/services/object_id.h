// The pool tag carried by every pooled instance: the id of the pool the
// instance belongs to, so returning it needs no search. Set by the object
// pool when it creates the instance; nothing else writes it.
#pragma once

#include "platform/core/component.h"

namespace rd {

class ObjectID final : public Component {
  RD_COMPONENT(ObjectID)
 public:
  int ID = -1;
  // True while the instance waits in its pool's available list; kept by the
  // pool so an instance is never listed (and handed out) twice.
  bool pooled = false;

  void SetID(int id) { ID = id; }
  int GetID() const { return ID; }

  static void Describe(Fields<ObjectID>& f);
};

}  // namespace rd
