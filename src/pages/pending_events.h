#pragma once
// Lets the front end stay responsive while a long page is scanned: the
// scanner hands over one pending event every few thousand bytes.
namespace qvl {

class PendingEvents {
 public:
  virtual ~PendingEvents() = default;
  virtual void LetOneThrough() = 0;
};

}  // namespace qvl
