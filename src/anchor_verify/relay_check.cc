/*
 * Builds a verify request for a pending seal, posts it once to the relay function through
 * https_post and passes the answer to accept_anchor_response.
 */
#include "anchor_verify/relay_check.h"

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/anchor_payload.h"
#include "anchor_verify/https_client.h"
#include "anchor_verify/verify_request.h"
#include "base/utf8.h"

namespace zd::anchor {

Result<std::optional<AcceptedAnchor>> confirm_with_relay(const RelaySettings& settings, std::string_view access_token,
                                                         const archive::Asset& asset, std::string_view transaction_hash,
                                                         std::string_view media_digest, KeyStore& key_store) {
  auto url = anchor_function_url(settings.base_address, settings.backend_domain);
  // Missing relay settings, key or token give no confirmation before any manifest is built or any
  // request is sent.
  if (!url) return std::nullopt;
  const std::string_view key = trim_unicode_space(settings.publishable_key);
  if (key.empty()) return std::nullopt;
  const std::string_view token = trim_unicode_space(access_token);
  if (token.empty()) return std::nullopt;

  AnchorVerifyRequest request;
  request.manifest = anchor_manifest_json(asset, media_digest, key_store);
  request.package_id = asset.id;
  request.sha256 = std::string(media_digest);
  request.transaction_hash = std::string(transaction_hash);

  // A key or token that holds control characters survives trimming, but https_post refuses it as
  // kFailed, so it also yields nothing.
  const auto answer = https_post(relay_post(std::move(*url), key, token, anchor_verify_request_json(request)));
  if (!answer) {
    // Only a client that cannot start is an error; network failures and time-outs just leave the
    // seal pending.
    if (answer.error() == HttpsFailure::kNotStarted) return fail(std::string(kAnchorCheckCouldNotStart));
    return std::nullopt;
  }
  const bool status_ok = answer->status >= 200 && answer->status <= 299;
  // An oversized answer reaches the reader as no body at all.
  const auto body = answer->body ? read_anchor_verify_response(*answer->body) : std::nullopt;
  return accept_anchor_response(status_ok, body, transaction_hash, media_digest);
}

}  // namespace zd::anchor
