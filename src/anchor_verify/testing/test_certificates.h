#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace zd::anchor::testing {

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A certificate authority made for one test run and a server certificate it signed for `host`, valid from an
// hour ago for a day. Aborts the test program when OpenSSL cannot make them.
struct TestCertificates {
  Certificate authority;
  PrivateKey authority_key;
  Certificate server;
  PrivateKey server_key;
};
TestCertificates make_test_certificates(std::string_view host);

// The certificate as a PEM file, for a client that trusts it.
void write_pem(X509* certificate, const std::filesystem::path& path);

}  // namespace zd::anchor::testing
