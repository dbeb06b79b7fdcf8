import { useEffect, useState } from "react";
import { Outlet, useNavigate } from "react-router-dom";
import { backendClient, backendConfigured } from "./backend";

// Shows its pages only to a signed-in user; without backend settings every page opens.
export function Gate() {
  const navigate = useNavigate();
  const [admitted, setAdmitted] = useState(() => !backendConfigured());
  useEffect(() => {
    if (admitted) return;
    let mounted = true;
    backendClient()
      .auth.getSession()
      .then(
        ({ data, error }) => {
          if (!mounted) return;
          if (error !== null || data.session === null) navigate("/login", { replace: true });
          else setAdmitted(true);
        },
        () => {
          if (mounted) navigate("/login", { replace: true });
        },
      );
    return () => {
      mounted = false;
    };
    // One check per mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return admitted ? <Outlet /> : null;
}
