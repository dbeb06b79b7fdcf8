import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { registerDevice } from "../backend/device";
import { archiveLocation } from "../data/catalogue";
import { errorText } from "../platform/errorText";
import { FirstRunFrame } from "./FirstRunFrame";
import { clearPhoneOrigin, markFirstRunDone, openedFromPhone } from "./flags";
import { useAccountLine } from "./useAccountLine";

const LOCATION_FAILED = "The Archive could not be opened.";

type Location = { state: "unknown" } | { state: "known"; path: string } | { state: "failed"; reason: string };

function locationText(location: Location): string {
  if (location.state === "known") return location.path;
  if (location.state === "failed") return location.reason;
  return "This computer";
}

export function WelcomePage() {
  const navigate = useNavigate();
  const [fromPhone] = useState(openedFromPhone);
  const [location, setLocation] = useState<Location>({ state: "unknown" });
  const [registered, setRegistered] = useState(false);
  const account = useAccountLine();

  useEffect(() => {
    markFirstRunDone();
    let mounted = true;
    void archiveLocation().then((answer) => {
      if (!mounted) return;
      if (!answer.ok) setLocation({ state: "failed", reason: errorText(answer.error, LOCATION_FAILED) });
      else if (answer.value.trim() !== "") setLocation({ state: "known", path: answer.value });
    });
    void registerDevice().then((id) => {
      if (mounted && id !== null) setRegistered(true);
    });
    return () => {
      mounted = false;
    };
  }, []);

  const goHome = () => {
    clearPhoneOrigin();
    navigate("/home");
  };
  // Without a session there is no account to speak of.
  const linked = account === null ? "" : " and linked to your account";

  return (
    <FirstRunFrame slot={<span>{fromPhone ? "Opened from the DizudaviZez app" : "ZizaroduDava"}</span>}>
      <main className="home-welcome">
        <div className="home-check" aria-hidden="true">
          ✓
        </div>
        <p className="home-eyebrow">All set</p>
        <h1>Local archive established.</h1>
        <p>{`Your Local Archive is set up on this computer${linked}. Quorvane a file whenever you're ready.`}</p>
        <button type="button" className="home-button-main" onClick={goHome}>
          Go to my Archive
        </button>
        <dl className="home-readout">
          <div>
            <dt>Archive</dt>
            <dd>Local Archive</dd>
          </div>
          <div>
            <dt>Location</dt>
            <dd role={location.state === "failed" ? "alert" : undefined}>{locationText(location)}</dd>
          </div>
          {typeof account === "string" && (
            <div>
              <dt>Account</dt>
              <dd>{account}</dd>
            </div>
          )}
          {registered && (
            <div>
              <dt>This computer</dt>
              <dd>Registered</dd>
            </div>
          )}
        </dl>
      </main>
    </FirstRunFrame>
  );
}
