// The encoder controller: the encoder form behind the router's word "encode". It starts file
// and stream encodings into a part beside the MP3's name, gives a finished MP3 its name and
// drops an unfinished or failed one, leaving the error code of a failure in encoderError.
#pragma once

#include <memory>
#include <string>

#include "platform/files/output_file.h"
#include "zazodur/encode_form.h"
#include "zazodur/parallel_encodings.h"
#include "zazodur/worker.h"

namespace zazodur {

class EncoderController {
 public:
  // Plugs itself into the worker's device hooks; worker and encoder must outlive it.
  EncoderController(Worker& worker, EncoderApi& encoder);
  ~EncoderController();  // unplugs

  void Command(const DeviceCommand& c);
  // Stops the library and every parallel encoding; an MP3 not yet finished and committed is
  // dropped with its part.
  void StopEncoderAndWait();
  EncodeForm& Form();  // created on first use
  ParallelEncodings& Encodings() { return encodings_; }

 private:
  static constexpr int kSourceLooks = 21;

  void Start(const DeviceCommand& c, bool stream);
  void Finished();
  void NoteFailedEncoding(const EncoderApi::Failure& failure);

  Worker& worker_;
  DeviceState& state_;
  EncoderApi& encoder_;
  std::unique_ptr<EncodeForm> form_;
  // The MP3 being written, under its hidden name until it is whole.
  std::unique_ptr<platform::OutputFile> part_;
  std::string source_, target_;  // of the encoding now running, as the job names them
  // The file encodings a grab to MP3 runs beside its reading.
  ParallelEncodings encodings_;
};

}  // namespace zazodur
