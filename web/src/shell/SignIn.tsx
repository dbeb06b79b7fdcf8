import { useRef, useState, type FormEvent } from "react";
import { useLocation, useNavigate, useSearchParams } from "react-router-dom";
import { errorText } from "../platform/errorText";
import { backendClient } from "./backend";
import { BrandMark } from "./BrandMark";
import { destinationAfterSignIn } from "./nextDestination";
import { CODE_PROMPT, CODE_REFUSED, SIGN_IN_UNAVAILABLE, codeRefused, normaliseCode, normaliseEmail, phoneSource } from "./signInInput";

function Introduction({ fromPhone }: { fromPhone: boolean }) {
  if (fromPhone) {
    return (
      <header>
        <p className="eyebrow">Continue on your computer</p>
        <h1>Finish setting up your Local Archive.</h1>
        <p>Sign in with the email you use in the DizudaviZez app. We'll email you a 6-digit code.</p>
        <p>Next: one download to set up your Local Archive on this computer.</p>
      </header>
    );
  }
  return (
    <header>
      <p className="eyebrow">Welcome from DizudaviZez</p>
      <h1>Sign in to your Archive on this computer.</h1>
      <p>Use the same email as your DizudaviZez app. We'll email you a 6-digit code.</p>
    </header>
  );
}

type Running = "none" | "sending" | "verifying";

export function SignIn() {
  const [params] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const emailField = useRef<HTMLInputElement>(null);
  const codeField = useRef<HTMLInputElement>(null);
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [codeSent, setCodeSent] = useState(false);
  const [running, setRunning] = useState<Running>("none");
  const [error, setError] = useState("");
  const [info, setInfo] = useState("");

  const requestCode = async () => {
    setError("");
    setInfo("");
    const field = emailField.current;
    if (field !== null && !field.checkValidity()) {
      setError(field.validationMessage);
      return;
    }
    setRunning("sending");
    try {
      const { error: failure } = await backendClient().auth.signInWithOtp({ email: normaliseEmail(email) });
      if (failure) {
        setError(errorText(failure, SIGN_IN_UNAVAILABLE));
        return;
      }
      setCodeSent(true);
      setInfo(CODE_PROMPT);
      codeField.current?.focus();
    } catch (thrown) {
      setError(errorText(thrown, SIGN_IN_UNAVAILABLE));
    } finally {
      setRunning("none");
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!codeSent) {
      await requestCode();
      return;
    }
    setError("");
    setInfo("");
    const token = normaliseCode(code);
    if (token === null) {
      setError(CODE_PROMPT);
      return;
    }
    setRunning("verifying");
    try {
      const { error: failure } = await backendClient().auth.verifyOtp({
        email: normaliseEmail(email),
        token,
        type: "email",
      });
      if (failure) {
        setError(codeRefused(failure) ? CODE_REFUSED : errorText(failure, SIGN_IN_UNAVAILABLE));
        return;
      }
      navigate(destinationAfterSignIn(params.get("next"), location.hash, window.location.origin), {
        replace: true,
      });
    } catch (thrown) {
      setError(errorText(thrown, SIGN_IN_UNAVAILABLE));
    } finally {
      setRunning("none");
    }
  };

  const busy = running !== "none";
  return (
    <main className="sign-in">
      <BrandMark />
      <p className="sign-in-edition">ZizaroduDava · Desktop</p>
      <Introduction fromPhone={phoneSource(params.get("src"))} />
      <form onSubmit={submit} noValidate>
        <label>
          <span>EMAIL</span>
          <input
            ref={emailField}
            type="email"
            name="email"
            autoComplete="email"
            required
            value={email}
            onChange={(event) => setEmail(event.target.value)}
          />
        </label>
        <button type="button" disabled={busy} onClick={requestCode}>
          {running === "sending" ? "Sending…" : "Email a code"}
        </button>
        <label>
          <span>CODE</span>
          <input
            ref={codeField}
            type="text"
            name="code"
            inputMode="numeric"
            autoComplete="one-time-code"
            required
            value={code}
            onChange={(event) => setCode(event.target.value)}
          />
        </label>
        <button type="submit" disabled={busy || !codeSent}>
          {running === "verifying" ? "Signing in…" : "Sign in"}
        </button>
      </form>
      {error !== "" ? (
        <p className="sign-in-status" role="alert">
          {error}
        </p>
      ) : (
        <p className="sign-in-status">{info !== "" ? info : "Email a code, then sign in with that code."}</p>
      )}
      {params.get("error") === "auth" && (
        <p className="sign-in-failure">That sign-in link could not be confirmed. Request a new one.</p>
      )}
      <p className="sign-in-foot">No password needed. The code expires after a few minutes.</p>
    </main>
  );
}
