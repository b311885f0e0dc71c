// What a stand-in GPS receiver writes to: a new pseudo-terminal whose slave side a driver opens as
// its port, or an existing device (a real serial line, a FIFO).
//
// Threads: one thread writes; slave_rate()/line_rate() may be asked from any thread; close only
// when no other thread uses the object.
#pragma once

#include <cstddef>
#include <string>

namespace platform::serial {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Makes a new pair. The slave keeps the system's default (cooked) settings until a driver sets
  // it up, and one slave descriptor stays open here, so the line lives on while drivers open and
  // close it. False (errno set) on failure.
  bool open();
  bool is_open() const { return master_ >= 0; }
  // The slave's device path: the port to map, e.g. "/dev/pts/3".
  const std::string& slave_path() const { return slave_path_; }
  // The rate the slave side is set to now (a pseudo-terminal master reads the slave's settings);
  // 0 when closed or unknown.
  int slave_rate() const;
  // Whether the slave side is in raw mode now (no input processing, no echo).
  bool slave_raw() const;
  // Writes to the master, waiting at most timeout_ms for room; the octets written. Octets that
  // the slave side echoes back are discarded here.
  size_t write(const void* data, size_t size, int timeout_ms);
  // Hangs the slave side up (its readers see hung_up) and forgets the pair.
  void close();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// An existing device or FIFO opened for writing (never blocking on open, no controlling terminal).
class OutputPort {
 public:
  OutputPort() = default;
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;

  // False (errno set) when the path cannot be opened; a terminal is put in raw mode.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // The line's rate; 0 for what is not a terminal.
  int line_rate() const;
  // Sets a terminal's rate (8 data bits, no parity, 1 stop bit); false for a FIFO or file.
  bool set_line_rate(int rate);
  // Writes, waiting at most timeout_ms for room; the octets written.
  size_t write(const void* data, size_t size, int timeout_ms);
  void close();

 private:
  int fd_ = -1;
};

}  // namespace platform::serial
