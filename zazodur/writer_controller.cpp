#include "zazodur/writer_controller.h"

#include "zazodur/device_form.h"
#include "zazodur/same_word.h"

namespace zazodur {

namespace {

constexpr int kFallbackDeviceId = 10;
constexpr int kMaxDeviceId = 99;

}  // namespace

WriterController::DeviceFactory WriterController::SystemDevice(std::string tempFolder) {
  return [tempFolder](platform::CdWriterDevice::EventSink sink) {
    return std::make_unique<platform::CdWriterDevice>(platform::MakeSystemWriterBackEnd(tempFolder),
                                                      std::move(sink));
  };
}

std::unique_ptr<platform::CdWriterBackEnd> WriterController::SystemDataWriter() {
  return platform::MakeSystemDataWriterBackEnd();
}

WriterController::WriterController(Worker& worker, DeviceFactory factory,
                                   platform::Millis silenceLimit,
                                   std::unique_ptr<platform::CdWriterBackEnd> dataWriter)
    : worker_(worker), burn_(worker.state().burn), factory_(std::move(factory)),
      dataWriter_(std::move(dataWriter)), silenceLimit_(silenceLimit) {
  DeviceHooks& hooks = worker_.devices();
  hooks.write = [this](const DeviceCommand& c) { Command(c); };
  hooks.abortWriter = [this] { Abort(); };
  hooks.unloadWriter = [this] { Unload(); };
  hooks.writer = this;
}

WriterController::~WriterController() {
  DeviceHooks& hooks = worker_.devices();
  hooks.write = nullptr;
  hooks.abortWriter = nullptr;
  hooks.unloadWriter = nullptr;
  hooks.writer = nullptr;
  Unload();
}

void WriterController::Command(const DeviceCommand& c) {
  if (!SameWord(c.command, "init") || burn_.writerFormLoaded >= 1) return;
  burn_.writerFormLoaded = LoadDeviceForm(worker_.loop(), [this] {
    platform::FormLoop* loop = &worker_.loop();
    std::weak_ptr<bool> alive = alive_;
    device_ = factory_([this, loop, alive](const platform::CdWriterDevice::Event& e) {
      loop->Post([this, alive, e] {
        if (alive.lock()) OnEvent(e);
      });
    });
    return device_ != nullptr;
  });
}

// The first steps of every writer routine: the device loaded and answering.
bool WriterController::Open() {
  worker_.CommandRouter("write", "close");
  worker_.CommandRouter("write", "init");
  return device_ && device_->Init() == 0;
}

// The adapter with its name asked, then its device, or the fallback id when it has none.
void WriterController::SelectAdapterAndDevice(int adapter) {
  device_->SelectAdapter(adapter);
  device_->AdapterName(adapter);
  const int id = device_->DeviceId();
  device_->SelectDevice(id >= 1 && id <= kMaxDeviceId ? id : kFallbackDeviceId);
}

bool WriterController::DetectWriter(int attempt, const std::string& word) {
  burn_.trackWriting = false;
  if (worker_.state().statusWord != word || !Open()) return false;
  device_->SelectAdapter(attempt - 1);
  const int id = device_->DeviceId();
  if (id < 1 || id > kMaxDeviceId) {
    device_->SelectDevice(kFallbackDeviceId);
    return false;
  }
  device_->SelectDevice(id);
  burn_.writerName = device_->AdapterName(attempt - 1);
  return true;
}

bool WriterController::SchreibeTest(const std::string& word, DiscKind kind) {
  burn_.trackWriting = false;
  if (worker_.state().statusWord != word || !Open()) return false;
  SelectAdapterAndDevice(burn_.adapter - 1);
  device_->SetSpeed(burn_.writerSpeed);
  device_->SetLastTrack(false);
  if (!dataWriter_ || kind == DiscKind::Audio) return device_->NotReady() == 0;
  // Data CDs go to a writer of their own: a disc in the audio writer says nothing about it.
  const bool dataReady = dataWriter_->DiscReady(0);
  return kind == DiscKind::Data ? dataReady : dataReady || device_->NotReady() == 0;
}

bool WriterController::SchreibeTrack(const std::string& word) {
  if (worker_.state().statusWord != word) return false;
  burn_.trackWriting = false;
  if (!Open()) return false;
  SelectAdapterAndDevice(burn_.adapter - 1);
  device_->SetSpeed(burn_.writerSpeed);
  if (device_->AddTrack(burn_.trackFile) != 0) return Fail();
  device_->SetLastTrack(burn_.lastTrack);
  if (device_->NotReady() != 0) return Fail();
  burn_.writerResult = 0;
  if (device_->StartWrite() != 0) return Fail();
  burn_.burning = true;
  worker_.loop().Sleep(10);
  burn_.awaitingPercent = true;
  const bool written = WaitForWrite(word);
  burn_.burning = false;
  burn_.awaitingPercent = false;
  return written ? true : Fail();
}

// Waits for the write's end while the job stays current; a writer that falls silent for
// kSilenceLimit is aborted, so that no job waits for ever.
bool WriterController::WaitForWrite(const std::string& word) {
  platform::FormLoop& loop = worker_.loop();
  lastEvent_ = loop.clock().Now();
  while (burn_.writerResult == 0 && worker_.state().statusWord == word) {
    worker_.ReportAndYield();
    loop.Sleep(10);
    if (burn_.writerResult == 0 && loop.clock().Now() - lastEvent_ > silenceLimit_) {
      burn_.writerResult = -1;
      if (device_) device_->Abort();
    }
  }
  return worker_.state().statusWord == word && burn_.writerResult > 0;
}

bool WriterController::Fail() {
  DiscardDisc();
  return false;
}

void WriterController::DiscardDisc() {
  if (device_) device_->Reset();
}

void WriterController::Abort() {
  if (device_) device_->Abort();
}

void WriterController::Unload() {
  device_.reset();  // stops a write under way; its back-end discards a partial disc
  burn_.writerFormLoaded = 0;
}

// Every failure fails the write, also one reported late in a track: a disc whose writer
// reported an error is never taken as written.
void WriterController::OnEvent(const platform::CdWriterDevice::Event& e) {
  if (!device_ || e.write != device_->WriteSerial()) return;  // a write stopped or replaced
  lastEvent_ = worker_.loop().clock().Now();
  using Kind = platform::CdWriterDevice::EventKind;
  switch (e.kind) {
    case Kind::Complete:
      if (burn_.writerResult == 0) burn_.writerResult = 1;
      burn_.trackWriting = false;
      break;
    case Kind::Failure:
    case Kind::NotReady:
      burn_.trackWriting = false;
      burn_.writerResult = -1;
      break;
    case Kind::UserStop:
      burn_.writerResult = -2;
      break;
    case Kind::Percent:
      burn_.awaitingPercent = false;
      RaiseProgress(burn_.progress, burn_.step, burn_.stepCount, e.percent * 10);
      if (e.percent > 70) burn_.trackWriting = true;
      break;
    case Kind::Fixating:
    case Kind::Info:
      break;
  }
}

}  // namespace zazodur
