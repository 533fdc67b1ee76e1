export default function ConnectionBanner({ error }) {
  if (!error) return null;
  return (
    <div className="banner" role="alert">
      <div>Connection failed — retrying...</div>
      <div className="banner-detail">{error}</div>
    </div>
  );
}
