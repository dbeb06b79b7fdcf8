/*
 * Test helpers that build a real phone transfer. Each proof is written by
 * proof_format::write_proof from media placed in a scratch folder, and transfer.json lists every
 * proof with the media SHA-256 that write_proof reports as its fingerprint.
 */
#include "phone_import/testing/transfer_files.h"

#include <stdexcept>

#include "base/testing/temp_dir.h"
#include "proof_format/src/lib/writer.h"

namespace zd::testing {

std::string write_transfer_proof(const std::filesystem::path& folder, const TransferProof& proof) {
  TempDir scratch;
  const std::filesystem::path media = scratch / "media";
  write_file(media, proof.media);
  proof_format::WriteOptions options("application/octet-stream", proof.title, proof.download_name);
  options.description = proof.description;
  options.unlock_key = proof.unlock_key;
  options.iterations = 1;
  options.proof = proof.proof;
  auto written = proof_format::write_proof(media, folder / proof.name, options);
  // Throws, since the helper answers a plain string and a failed write must stop the test.
  if (!written) throw std::runtime_error("write_proof failed: " + written.error());
  return written->media_sha256;
}

nlohmann::json transfer_json(const std::vector<ListedFile>& files, std::string_view key) {
  nlohmann::json listed = nlohmann::json::array();
  for (const ListedFile& file : files) {
    // Every size is 1, since the manifest keeps size but never uses it.
    listed.push_back({{"name", file.name}, {"size", 1}, {"fingerprint", file.fingerprint}});
  }
  return {{"version", 1}, {"key", key}, {"files", std::move(listed)}};
}

std::filesystem::path write_transfer(const std::filesystem::path& folder, const std::vector<TransferProof>& proofs) {
  std::vector<ListedFile> listed;
  for (const TransferProof& proof : proofs) listed.push_back({proof.name, write_transfer_proof(folder, proof)});
  const std::filesystem::path file = folder / "transfer.json";
  // Written beside the proofs, so the folder it sits in is theirs.
  write_file(file, transfer_json(listed).dump());
  return file;
}

}  // namespace zd::testing
