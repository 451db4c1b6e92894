// The encoder controller: the encoder form behind the router's word "encode". It starts file
// and stream encodings, keeps a finished MP3 and deletes an unfinished or failed one.
#pragma once

#include <memory>
#include <string>

#include "zazodur/encode_form.h"
#include "zazodur/worker.h"

namespace zazodur {

class EncoderController {
 public:
  // Plugs itself into the worker's device hooks; worker and encoder must outlive it.
  EncoderController(Worker& worker, EncoderApi& encoder);
  ~EncoderController();  // unplugs

  void Command(const DeviceCommand& c);
  // Stops the library and deletes EncoderTarget unless the encoding finished.
  void StopEncoderAndWait();
  EncodeForm& Form();  // created on first use

 private:
  static constexpr platform::Millis kDeleteGiveUp = 1600;
  static constexpr int kSourceLooks = 21;

  void Start(const DeviceCommand& c, bool stream);
  void Finished();

  Worker& worker_;
  DeviceState& state_;
  EncoderApi& encoder_;
  std::unique_ptr<EncodeForm> form_;
};

}  // namespace zazodur
