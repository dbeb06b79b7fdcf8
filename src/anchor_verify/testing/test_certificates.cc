/*
 * Makes a throwaway certificate authority and a server certificate it signs, both on P-256 keys
 * with SHA-256 signatures, and writes certificates as PEM files for a client to trust.
 * make_test_certificates builds the CA first, self-signed, then the server certificate with the CA
 * as issuer and signer. Every OpenSSL step is checked; the first that fails prints its name to
 * stderr and aborts the process, so a caller never gets a partial set.
 */
#include "anchor_verify/testing/test_certificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zd::anchor::testing {
namespace {

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "test certificates: %s failed\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) give_up(what);
}

// EVP_EC_gen answers null on failure, which aborts here.
PrivateKey new_key() {
  PrivateKey key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EVP_EC_gen");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  // Giving both issuer and subject lets the "hash" and "keyid" extension values be computed from
  // the right keys.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "X509V3_EXT_conf_nid");
  check(X509_add_ext(certificate, extension, -1) == 1, "X509_add_ext");
  // X509_add_ext adds its own copy, so the made extension is freed here.
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `common_name`; self-signed when there is no issuer.
Certificate new_certificate(EVP_PKEY* key, std::string_view common_name, long serial, X509* issuer,
                            EVP_PKEY* issuer_key) {
  Certificate certificate(X509_new());
  check(certificate != nullptr, "X509_new");
  X509* cert = certificate.get();
  check(X509_set_version(cert, X509_VERSION_3) == 1, "X509_set_version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(cert), serial) == 1, "ASN1_INTEGER_set");
  // Validity is counted from when this runs: notBefore 3600 seconds earlier, notAfter 86400
  // seconds later.
  check(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "notBefore");
  check(X509_gmtime_adj(X509_getm_notAfter(cert), 86400) != nullptr, "notAfter");
  check(X509_set_pubkey(cert, key) == 1, "X509_set_pubkey");
  const std::string name(common_name);
  check(X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0) == 1,
        "subject");
  // Without an issuer the certificate signs itself, so its issuer name equals its own subject
  // name.
  X509* signer = issuer != nullptr ? issuer : cert;
  check(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer");
  add_extension(cert, signer, NID_subject_key_identifier, "hash");
  // The CA may only sign certificates and revocation lists; the server certificate is not a CA, is
  // for TLS server use, and names the host as a DNS subject alternative name for hostname checks.
  if (issuer == nullptr) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_authority_key_identifier, "keyid");
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert, signer, NID_subject_alt_name, "DNS:" + name);
  }
  // Signed by the issuer's key, or by the certificate's own key when self-signed.
  check(X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

}  // namespace

TestCertificates make_test_certificates(std::string_view host) {
  TestCertificates made;
  made.authority_key = new_key();
  // Serial 1 for the CA and 2 for the server certificate, distinct under the same issuer name.
  made.authority = new_certificate(made.authority_key.get(), "Anchor relay test CA", 1, nullptr, nullptr);
  made.server_key = new_key();
  made.server = new_certificate(made.server_key.get(), host, 2, made.authority.get(), made.authority_key.get());
  return made;
}

void write_pem(X509* certificate, const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "fopen");
  const bool written = PEM_write_X509(file, certificate) == 1;
  // The file is closed even when writing failed, and either failure aborts.
  check(std::fclose(file) == 0 && written, "PEM_write_X509");
}

}  // namespace zd::anchor::testing
