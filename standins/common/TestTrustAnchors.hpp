// The certificates that the simulated Mac trusts, as PEM text (generated with the test
// certificate authority by tests/support/testca/make-test-ca.sh).
#pragma once

namespace standin {

// Stands for the platform's root certificate authority: signatures must chain to it.
extern const char* const trustedRootCertificatePem;
// Stands for the notary service: notarization tickets must be signed by this certificate.
extern const char* const notaryCertificatePem;

} // namespace standin
