/*
 * Builds the relay request: the JSON body of an AnchorVerifyRequest and the POST that carries a
 * body with the bearer token, publishable key and JSON content type.
 */
#include "anchor_verify/verify_request.h"

#include "json/json_writer.h"

namespace zd::anchor {

std::string anchor_verify_request_json(const AnchorVerifyRequest& request) {
  json::JsonWriter writer;
  writer.begin_object();
  // Without a manifest the key is left out entirely, not written as null; the keys are written in
  // sorted order, so the order here is part of the body.
  if (request.manifest) {
    writer.key("manifest");
    writer.string(*request.manifest);
  }
  writer.key("package_id");
  writer.string(request.package_id);
  writer.key("sha256");
  writer.string(request.sha256);
  writer.key("transactionHash");
  writer.string(request.transaction_hash);
  writer.end_object();
  return writer.take();
}

HttpsPost relay_post(std::string url, std::string_view publishable_key, std::string_view access_token,
                     std::string body) {
  HttpsPost post;
  post.url = std::move(url);
  post.headers = {
      {"Authorization", "Bearer " + std::string(access_token)},
      {"apikey", std::string(publishable_key)},
      {"Content-Type", "application/json"},
  };
  post.body = std::move(body);
  return post;
}

}  // namespace zd::anchor
