import { useNavigate } from "react-router-dom";

export function ErrorScreen() {
  const navigate = useNavigate();
  const back = () => {
    if (window.history.length > 1) navigate(-1);
    else navigate("/");
  };
  return (
    <main className="error-screen" role="alert">
      <h1>This page couldn’t load</h1>
      <p>Reload to try again, or go back.</p>
      <div>
        <button type="button" onClick={() => window.location.reload()}>
          Reload
        </button>
        <button type="button" onClick={back}>
          Back
        </button>
      </div>
    </main>
  );
}
